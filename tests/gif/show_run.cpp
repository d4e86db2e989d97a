/*
 * Runs ShowGif once on a freshly booted machine and collects what it left. RunShowGif puts the GIF
 * in a private directory, sets the mode and a used screen, marks the memory around the screen, and
 * only then starts tracing ports and time, so the set-up is not counted. The results are copied
 * into Shown before the machine and the directory go.
 */
#include "tests/gif/show_run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "gif/gif_reader.h"
#include "platform/screen.h"
#include "tests/support/booted_machine.h"

namespace gif_testing {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kScreenStart = 0xA0000, kScreenEnd = kScreenStart + 64000, kTextStart = 0xB8000;
constexpr uint8_t kCanary = 0xA5;

// The process id and the counter give each run its own directory; one left by an earlier process
// with the same id is emptied first.
fs::path FreshDirectory() {
  static std::atomic<int> runs = 0;
  fs::path dir =
      fs::temp_directory_path() / ("vorl-gif-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The second range runs from 0xAFA00 up to 0xB8000, 0x8600 bytes, so text memory is not touched.
void FillAroundScreen(machine::Memory& memory, uint8_t value) {
  std::ranges::fill(memory.Range(0, kScreenStart), value);
  std::ranges::fill(memory.Range(kScreenEnd, kTextStart - kScreenEnd), value);
}

bool AroundScreenHolds(machine::Memory& memory, uint8_t value) {
  auto holds = [value](uint8_t byte) { return byte == value; };
  return std::ranges::all_of(memory.Range(0, kScreenStart), holds) &&
         std::ranges::all_of(memory.Range(kScreenEnd, kTextStart - kScreenEnd), holds);
}

}  // namespace

Shown RunShowGif(const std::optional<std::string>& file) {
  fs::path dir = FreshDirectory();
  // The unnamed stream closes at the end of this statement, so the bytes are written out before
  // ShowGif opens the file.
  if (file) std::ofstream(dir / "kr-z12.gif", std::ios::binary) << *file;
  testing_support::BootedMachine pc{testing_support::FastMachine(), platform::DosSettings{dir, {}}};
  SetScreenMode(0x13);
  FillBox(0, 0, 319, 199, 7);  // what the scene before leaves on the screen
  FillAroundScreen(pc->memory, kCanary);
  Shown shown;
  pc->ports.SetTracer([&shown](machine::Nanos, bool isOut, uint16_t port, uint8_t value) {
    if (isOut) shown.portWrites.push_back({port, value});
  });
  machine::Nanos begin = pc->clock.Now();
  try {
    ShowGif();
  } catch (const ProgramEnded& end) {
    shown.end = end;
  }
  shown.seconds = machine::ToSeconds(pc->clock.Now() - begin);
  auto pixels = pc->video.Pixels256();
  shown.screen.assign(pixels.begin(), pixels.end());
  shown.dac = pc->video.Palette().Entries();
  shown.outsideScreenUntouched = AroundScreenHolds(pc->memory, kCanary);
  std::error_code error;
  if (fs::exists(dir / "kr-z12.gif", error)) shown.fileSizeAfter = fs::file_size(dir / "kr-z12.gif");
  fs::remove_all(dir);
  return shown;
}

const machine::Palette& DefaultDac() { return machine::DefaultPalette256(); }

}  // namespace gif_testing
