/*
 * Writes a message straight into the cells of the text screen.
 */
#include "host/view/end_message.h"

#include <cstdint>

namespace host {
namespace {

constexpr uint8_t kDosAttribute = 0x07;

}  // namespace

void PrintEndMessage(machine::Video& video, std::string_view message) {
  if (video.Mode() != machine::VideoMode::Text80x25) return;
  auto cells = video.TextCells();
  // A cell is two bytes, so a message too long stops at the last whole cell.
  for (size_t i = 0; i < message.size() && i * 2 + 1 < cells.size(); ++i) {
    cells[i * 2] = static_cast<uint8_t>(message[i]);
    cells[i * 2 + 1] = kDosAttribute;
  }
}

}  // namespace host
