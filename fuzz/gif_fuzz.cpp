// The whole picture path: a file's bytes in as "kr-z12.gif", video memory and the
// DAC out, through ShowGif's own code up to the hold (a plain 6 s wait).
#include <array>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "gif/gif_reader.h"
#include "platform/machine/video.h"

namespace {

constexpr std::array<std::string_view, 4> kMessages = {"Not a GIF87a file.", "Bad screen descriptor.",
                                                       "Unknown extension type.",
                                                       "Can't handle local colormaps."};

bool KnownEnd(const ProgramEnded& end) {
  switch (end.reason) {
    case EndReason::Normal: return end.message.empty();
    case EndReason::Message:
      for (auto message : kMessages)
        if (end.message == message) return true;
      return false;
    case EndReason::Fatal: return end.message.starts_with("Illegal function call");
    default: return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::PutFile("kr-z12.gif", data, size);
  // One machine for every run: what a run may not touch stays zero from the start.
  static machine::Machine pc({12 * 3600, machine::SpeedModel::Fastest(), std::nullopt});
  platform::Boot(pc, {fuzz::DosDirectory(), {}});
  pc.video.SetMode(machine::VideoMode::Graphics320x200x256);  // as the titles leave it
  ProgramEnded end = testing_support::EndOf(gif::DrawGif);
  fuzz::Require(KnownEnd(end), "the picture ends through a known path");
  using machine::Memory, machine::Video;
  fuzz::Require(
      fuzz::ZeroOutside(pc.memory, {{Memory::Physical(Video::kGraphicsSegment, 0), Video::kPixels320x200},
                                    {Memory::Physical(Video::kTextSegment, 0), 80 * 50 * 2}}),
      "nothing is written outside the screen");
  return 0;
}
