/*
 * A ring where Push writes at the tail and Pop reads at the head; one slot stays empty to tell
 * full from empty.
 */
#include "platform/machine/keyboard.h"

namespace machine {

bool KeyBuffer::Push(KeyStroke stroke) {
  int next = (tail_ + 1) % kSlots;
  if (next == head_) return false;
  slots_[tail_] = stroke;
  tail_ = next;
  return true;
}

std::optional<KeyStroke> KeyBuffer::Pop() {
  if (Empty()) return std::nullopt;
  KeyStroke stroke = slots_[head_];
  head_ = (head_ + 1) % kSlots;
  return stroke;
}

}  // namespace machine
