// The WAV header and the whole playback path: a file's bytes in as "rumble.wav",
// played through PlayWave against the emulated card, DMA and interrupt controllers.
#include <array>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/machine/audio_sink.h"
#include "sound/dma_playback.h"
#include "sound/wave_header.h"

namespace {

// Longer data chunks play long stretches of silence: right, but slow to fuzz.
constexpr int32_t kLongestData = 1 << 18;

// "Would Not Play" is not among them: the card is the one BLASTER names, so a file
// that passes the header check plays, and the bounded wait must never run out.
constexpr std::array<std::string_view, 5> kMessages = {
    "Bad DMA Channel specified!", "No Port Base Address Given!", "No BLASTER Environment Variable Set!",
    "SoundBlaster Card Would Not Reset!", "Bad Wave File Format"};

struct CountingSink : machine::AudioSink {
  void Format(const machine::AudioFormat&) override {}
  void Samples(std::span<const uint8_t> samples, machine::Nanos) override { played += samples.size(); }
  size_t played = 0;
};

bool KnownEnd(const ProgramEnded& end) {
  if (end.reason == EndReason::Normal) return end.message.empty();
  if (end.reason == EndReason::Fatal) return !end.message.empty();
  for (auto message : kMessages)
    if (end.reason == EndReason::Message && end.message == message) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::PutFile("rumble.wav", data, size);
  machine::Machine pc({12 * 3600, machine::SpeedModel::Fastest(), machine::SoundCardSettings{}});
  platform::Boot(pc, {fuzz::DosDirectory(), {{"BLASTER", "A220 I7 D1 T4"}}});
  WaveHeader header;
  ReadWaveHeader("rumble.wav", header);
  if (header.dataSize > kLongestData) return -1;

  CountingSink sink;
  pc.soundCard->AddSink(sink);
  ProgramEnded end = testing_support::EndOf([] { PlayWave("rumble.wav"); });
  fuzz::Require(end.message != "SoundBlaster Card Would Not Play!",
                "a well-formed file plays on the card that BLASTER names");
  fuzz::Require(KnownEnd(end), "the sound ends through a known path");
  auto dataBytes = static_cast<size_t>(std::max(header.dataSize, 0));
  fuzz::Require(sink.played <= dataBytes, "the card plays no more bytes than the data chunk gives");
  if (end.reason == EndReason::Normal)
    fuzz::Require(sink.played == dataBytes, "a played file plays all its data");
  pc.soundCard->RemoveSink(sink);
  return 0;
}
