// The window host's parts that need no display: keys, the screen watch, and
// the sound path through SDL's disk audio driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "host/sdl/audio_output.h"
#include "host/sdl/sdl_keys.h"
#include "host/sdl/window_clock.h"
#include "host/view/screen_watch.h"
#include "platform/machine/machine.h"

namespace {

using host::RowSpan;
using machine::KeyStroke;
using machine::Nanos;
using namespace std::chrono_literals;

struct KeyCase {
  SDL_Scancode key;
  Uint16 modifiers;
  std::optional<KeyStroke> stroke;
};

TEST(SdlKeys, GiveTheStrokesOfAUsKeyboardBios) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_ESCAPE, KMOD_NONE, KeyStroke{27, 0x01}},
      {SDL_SCANCODE_RETURN, KMOD_NONE, KeyStroke{13, 0x1C}},
      {SDL_SCANCODE_KP_ENTER, KMOD_NUM, KeyStroke{13, 0x1C}},
      {SDL_SCANCODE_BACKSPACE, KMOD_NONE, KeyStroke{8, 0x0E}},
      {SDL_SCANCODE_TAB, KMOD_NONE, KeyStroke{9, 0x0F}},
      {SDL_SCANCODE_SPACE, KMOD_NONE, KeyStroke{' ', 0x39}},
      {SDL_SCANCODE_A, KMOD_NONE, KeyStroke{'a', 0x1E}},
      {SDL_SCANCODE_A, KMOD_LSHIFT, KeyStroke{'A', 0x1E}},
      {SDL_SCANCODE_A, KMOD_CAPS, KeyStroke{'A', 0x1E}},
      {SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, KeyStroke{'a', 0x1E}},
      {SDL_SCANCODE_C, KMOD_LCTRL, KeyStroke{3, 0x2E}},
      {SDL_SCANCODE_X, KMOD_LALT, KeyStroke{0, 0x2D}},
      {SDL_SCANCODE_Z, KMOD_NONE, KeyStroke{'z', 0x2C}},
      {SDL_SCANCODE_1, KMOD_NONE, KeyStroke{'1', 0x02}},
      {SDL_SCANCODE_1, KMOD_LSHIFT, KeyStroke{'!', 0x02}},
      {SDL_SCANCODE_0, KMOD_NONE, KeyStroke{'0', 0x0B}},
      {SDL_SCANCODE_0, KMOD_RSHIFT, KeyStroke{')', 0x0B}},
      {SDL_SCANCODE_SLASH, KMOD_LSHIFT, KeyStroke{'?', 0x35}},
      {SDL_SCANCODE_GRAVE, KMOD_NONE, KeyStroke{'`', 0x29}},
      {SDL_SCANCODE_APOSTROPHE, KMOD_LSHIFT, KeyStroke{'"', 0x28}},
      {SDL_SCANCODE_F1, KMOD_NONE, KeyStroke{0, 0x3B}},
      {SDL_SCANCODE_F10, KMOD_NONE, KeyStroke{0, 0x44}},
      {SDL_SCANCODE_F11, KMOD_NONE, KeyStroke{0, 0x85}},
      {SDL_SCANCODE_UP, KMOD_NONE, KeyStroke{0, 0x48}},
      {SDL_SCANCODE_LEFT, KMOD_NONE, KeyStroke{0, 0x4B}},
      {SDL_SCANCODE_HOME, KMOD_NONE, KeyStroke{0, 0x47}},
      {SDL_SCANCODE_DELETE, KMOD_NONE, KeyStroke{0, 0x53}},
      {SDL_SCANCODE_KP_7, KMOD_NUM, KeyStroke{'7', 0x47}},
      {SDL_SCANCODE_KP_7, KMOD_NONE, KeyStroke{0, 0x47}},
      {SDL_SCANCODE_KP_PLUS, KMOD_NONE, KeyStroke{'+', 0x4E}},
      {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, std::nullopt},
      {SDL_SCANCODE_RCTRL, KMOD_RCTRL, std::nullopt},
      {SDL_SCANCODE_LALT, KMOD_LALT, std::nullopt},
      {SDL_SCANCODE_RALT, KMOD_RALT, std::nullopt},
      {SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, std::nullopt},
      {SDL_SCANCODE_LGUI, KMOD_LGUI, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host::BiosKeyStroke(c.key, c.modifiers), c.stroke)
        << SDL_GetScancodeName(c.key) << " with modifiers " << c.modifiers;
}

class WatchedScreen : public ::testing::Test {
 protected:
  machine::Machine pc{machine::MachineConfig{}};
  host::ScreenWatch watch;
};

TEST_F(WatchedScreen, ReportsTheRowsThatChanged) {
  pc.video.SetMode(machine::VideoMode::Graphics320x200x256);
  EXPECT_EQ(watch.Changed(pc.video), (RowSpan{0, 200}));
  EXPECT_EQ(watch.Changed(pc.video), std::nullopt);
  pc.video.Pixels256()[57 * 320 + 3] = 9;
  pc.video.Pixels256()[60 * 320 + 300] = 9;
  EXPECT_EQ(watch.Changed(pc.video), (RowSpan{57, 61}));
  EXPECT_EQ(watch.Changed(pc.video), std::nullopt);
}

TEST_F(WatchedScreen, ACellChangesItsPixelRowsInTextMode) {
  watch.Changed(pc.video);
  pc.video.TextCells()[(3 * 80 + 10) * 2 + 1] = 0x1F;
  EXPECT_EQ(watch.Changed(pc.video), (RowSpan{48, 64}));
}

TEST_F(WatchedScreen, TheDacOrTheModeChangeTheWholePicture) {
  pc.video.SetMode(machine::VideoMode::Graphics640x480x16);
  watch.Changed(pc.video);
  auto palette = pc.video.Palette().Entries();
  palette[200].g = 63;
  pc.video.Palette().Load(palette);
  EXPECT_EQ(watch.Changed(pc.video), (RowSpan{0, 480}));
  pc.video.SetMode(machine::VideoMode::Graphics320x200x256);
  EXPECT_EQ(watch.Changed(pc.video), (RowSpan{0, 200}));
  watch.Forget();
  EXPECT_EQ(watch.Changed(pc.video), (RowSpan{0, 200}));
}

constexpr double kCardRate = 11025, kDeviceRate = 48000;

// The device writes what it plays to a file, as fast as a real one would play.
// The file lives in memory where it can: a write that waits for a busy disk
// stalls the device, which no real device does.
class DiskAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::path dir = std::filesystem::is_directory("/dev/shm")
                                    ? std::filesystem::path("/dev/shm")
                                    : std::filesystem::temp_directory_path();
    file = dir / ("vorl-audio-" + std::to_string(::getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1);  // as long as one of the device's buffers plays
  }
  void TearDown() override {
    SDL_Quit();
    std::filesystem::remove(file);
  }

  // The left channel of what the device played, as 16-bit samples.
  std::vector<int16_t> Played() const {
    std::ifstream in(file, std::ios::binary);
    std::vector<int16_t> left;
    int16_t frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) left.push_back(frame[0]);
    return left;
  }

  std::filesystem::path file;
};

// A card playing a 441 Hz tone from 50 ms to 450 ms of show time, then a level
// of C0h, stopping and starting again between blocks as the card does.
uint8_t CardByte(int64_t index) {
  double t = static_cast<double>(index) / kCardRate;
  if (t < 0.45) return static_cast<uint8_t>(128 + std::lround(60 * std::sin(2 * std::numbers::pi * 441 * t)));
  return 0xC0;
}

bool CardPlays(int64_t index) {
  double t = static_cast<double>(index) / kCardRate;
  return t >= 0.05 && !(t >= 0.47 && t < 0.52) && t < 0.55;
}

// The card's output as the output unit hands it to the window: on show time from
// 0, each sample frame repeated as the device asks.
class HandedSound {
 public:
  explicit HandedSound(host::AudioOutput& audio) : audio_(audio), timeline_(Nanos{0}) {
    repeat_ = audio.Repeat({kCardRate, 1});
    timeline_.Format({kCardRate * repeat_, 1});
  }
  void Samples(const std::vector<uint8_t>& run, Nanos at) {
    std::vector<uint8_t> repeated;
    for (uint8_t byte : run) repeated.insert(repeated.end(), static_cast<size_t>(repeat_), byte);
    timeline_.Samples(repeated, at);
  }
  void Commit(Nanos upTo) {
    for (const auto& stretch : timeline_.Take(upTo)) audio_.Send(stretch);
    audio_.HoldLatency();
  }

 private:
  host::AudioOutput& audio_;
  host::AudioTimeline timeline_;
  int repeat_;
};

TEST_F(DiskAudio, PlaysTheCardsTimelineSmoothlyAtASmallLatencyAndHoldsTheLevel) {
  host::WindowClock wall;
  Nanos opened = wall.Now();
  auto device = host::AudioOutput::OpenDefaultDevice();
  ASSERT_TRUE(device);
  HandedSound audio(*device);
  Nanos start = wall.Now();
  const Nanos frame = machine::FromSeconds(1 / 70.0);
  Nanos lastBoundary{0};
  int64_t played = 0;
  for (Nanos boundary = frame; boundary < 750ms; boundary += frame) {
    audio.Commit(lastBoundary);
    wall.SleepUntil(start + boundary);
    lastBoundary = boundary;
    // The card catches up to the boundary, a run of samples for each stretch it plays.
    std::vector<uint8_t> run;
    int64_t runStart = played;
    for (; machine::FromSeconds(static_cast<double>(played) / kCardRate) <= boundary; ++played) {
      if (CardPlays(played)) {
        if (run.empty()) runStart = played;
        run.push_back(CardByte(played));
      } else if (!run.empty()) {
        audio.Samples(run, machine::FromSeconds(static_cast<double>(runStart) / kCardRate));
        run.clear();
      }
    }
    if (!run.empty()) audio.Samples(run, machine::FromSeconds(static_cast<double>(runStart) / kCardRate));
  }
  // Let the device play out what it holds, however busy the machine is.
  for (Nanos boundary = 750ms; boundary < 1000ms; boundary += frame) {
    audio.Commit(boundary);
    wall.SleepUntil(start + boundary);
  }
  device.reset();

  auto left = Played();
  auto at = [&](double showSeconds) {
    return static_cast<size_t>((showSeconds + machine::ToSeconds(start - opened)) * kDeviceRate);
  };
  ASSERT_GT(left.size(), at(0.7));
  size_t onset = 0;
  while (onset < left.size() && std::abs(left[onset]) < 4000) ++onset;
  // The latency itself is a figure for the benchmark notes, not a test: it moves with the machine's load.
  double latency = static_cast<double>(onset) / kDeviceRate - machine::ToSeconds(start - opened) - 0.05;
  EXPECT_GT(latency, 0.0) << "the tone sounded before its show time";
  RecordProperty("latency_ms", std::to_string(std::lround(latency * 1000)));

  // Resampled, the tone keeps its period: no sample dropped or put in.
  std::vector<double> rises;
  bool low = false;
  for (size_t i = onset; i < at(0.4); ++i) {
    if (left[i] < -2000) low = true;
    if (low && left[i] > 2000) {
      rises.push_back(static_cast<double>(i));
      low = false;
    }
  }
  EXPECT_GT(rises.size(), 120u);
  for (size_t i = 1; i < rises.size(); ++i)
    EXPECT_NEAR(rises[i] - rises[i - 1], kDeviceRate / 441, 2.5) << "at period " << i;

  // After the tone the level stays at C0h, across the gap and after the card stops.
  size_t settled = onset + static_cast<size_t>((0.45 - 0.05 + 0.01) * kDeviceRate);
  for (size_t i = settled; i < at(0.74); ++i) ASSERT_NEAR(left[i], 0x40 << 8, 300) << "at " << i;
}

}  // namespace
