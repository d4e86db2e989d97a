#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace machine {

// The 1 MB of conventional memory that real-mode addresses reach.
class Memory {
 public:
  static constexpr uint32_t kSize = 1u << 20;

  static constexpr uint32_t Physical(uint16_t segment, uint16_t offset) {
    return (static_cast<uint32_t>(segment) << 4) + offset;
  }

  uint8_t& operator[](uint32_t address) { return bytes_[address & (kSize - 1)]; }
  uint8_t operator[](uint32_t address) const { return bytes_[address & (kSize - 1)]; }
  std::span<uint8_t> Range(uint32_t address, uint32_t length) {
    return std::span(bytes_).subspan(address, length);
  }

 private:
  std::array<uint8_t, kSize> bytes_{};
};

}  // namespace machine
