#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace machine {

struct KeyStroke {
  uint8_t character;  // 0 for keys without a character code
  uint8_t scanCode;
  bool operator==(const KeyStroke&) const = default;
};

// The BIOS type-ahead buffer: a ring of 16 slots that holds at most 15 strokes.
class KeyBuffer {
 public:
  static constexpr int kCapacity = 15;

  // A stroke that finds the buffer full is lost, as the BIOS drops it.
  bool Push(KeyStroke stroke);
  std::optional<KeyStroke> Pop();
  bool Empty() const { return head_ == tail_; }
  int Count() const { return (tail_ - head_ + kSlots) % kSlots; }

 private:
  static constexpr int kSlots = kCapacity + 1;
  std::array<KeyStroke, kSlots> slots_{};
  int head_ = 0;
  int tail_ = 0;
};

}  // namespace machine
