#pragma once

#include <array>
#include <cstdint>

#include "platform/machine/port_bus.h"

namespace machine {

struct Rgb6 {
  uint8_t r, g, b;  // 0..63
  bool operator==(const Rgb6&) const = default;
};

using Palette = std::array<Rgb6, 256>;

// The standard colours that a mode switch loads: 16 for the text and 16-colour
// modes, 256 for the 256-colour mode.
const Palette& DefaultPalette256();
const std::array<Rgb6, 16>& StandardColours();

constexpr uint8_t Expand6To8(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// The VGA DAC: 256 entries of 6-bit red, green, blue behind ports 3C7h-3C9h.
class Dac {
 public:
  static constexpr uint16_t kReadIndexPort = 0x3C7;
  static constexpr uint16_t kWriteIndexPort = 0x3C8;
  static constexpr uint16_t kDataPort = 0x3C9;

  explicit Dac(PortBus& bus);

  const Palette& Entries() const { return entries_; }
  void Load(const Palette& palette) { entries_ = palette; }
  void LoadStandardColours();

 private:
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

  Palette entries_{};
  uint8_t readIndex_ = 0;
  uint8_t writeIndex_ = 0;
  uint8_t component_ = 0;  // 0 red, 1 green, 2 blue of the entry being moved
  bool reading_ = false;
  PortBus::Claim ports_;
};

}  // namespace machine
