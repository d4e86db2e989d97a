#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/dac.h"
#include "platform/program_end.h"

namespace gif_testing {

struct PortWrite {
  uint16_t port;
  uint8_t value;
  bool operator==(const PortWrite&) const = default;
};

// What one ShowGif left behind, on a fast machine that was in the 320x200
// 256-colour mode with its default colours, as the show leaves it before the picture.
struct Shown {
  std::optional<ProgramEnded> end;  // none when ShowGif returned
  std::vector<uint8_t> screen;      // the 64000 bytes at A000:0000
  machine::Palette dac;
  std::vector<PortWrite> portWrites;
  double seconds = 0;                   // show time that ShowGif took
  bool outsideScreenUntouched = false;  // memory below A000:0000 and past the screen to B800:0000
  std::optional<uintmax_t> fileSizeAfter;

  bool Returned() const { return !end.has_value(); }
  uint8_t Pixel(int x, int y) const { return screen[static_cast<size_t>(y * 320 + x)]; }
};

// Runs ShowGif with `file` as "kr-z12.gif" in the current directory (none when absent).
Shown RunShowGif(const std::optional<std::string>& file);

// The default colours of the 256-colour mode, as 6-bit values.
const machine::Palette& DefaultDac();

}  // namespace gif_testing
