#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>

namespace machine {

struct FreeBytes {
  void operator()(uint8_t* bytes) const { std::free(bytes); }
};
using ZeroedBytes = std::unique_ptr<uint8_t[], FreeBytes>;

// Zeroed by the system, page by page as the program first touches them: a run
// pays only for the memory it uses.
inline ZeroedBytes AllocateZeroed(size_t size) {
  auto* bytes = static_cast<uint8_t*>(std::calloc(size, 1));
  if (!bytes) throw std::bad_alloc();
  return ZeroedBytes(bytes);
}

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
  ZeroedBytes bytes_ = AllocateZeroed(kSize);
};

}  // namespace machine
