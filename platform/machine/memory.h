#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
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
    return std::span(bytes_.get(), kSize).subspan(address, length);
  }
  std::span<const uint8_t> Range(uint32_t address, uint32_t length) const {
    return std::span<const uint8_t>(bytes_.get(), kSize).subspan(address, length);
  }

 private:
  struct Free {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  // Zeroed by the system, page by page as the program first touches it: a run
  // pays only for the memory it uses.
  static uint8_t* Zeroed() {
    auto* bytes = static_cast<uint8_t*>(std::calloc(kSize, 1));
    if (!bytes) throw std::bad_alloc();
    return bytes;
  }
  std::unique_ptr<uint8_t[], Free> bytes_{Zeroed()};
};

}  // namespace machine
