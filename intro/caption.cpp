/*
 * Types a caption by rewriting ever longer prefixes of it in three colours, and records its start
 * and each letter on the timeline.
 */
#include "intro/caption.h"

#include "intro/waits.h"
#include "platform/screen.h"
#include "platform/timeline.h"

void TypeCaption(const std::string& text, const float& column, const float& row, const double& stepWait,
                 const int16_t& headColour, const int16_t& trailColour, const int16_t& bodyColour) {
  timeline::Record("caption", {{"text", text}, {"row", static_cast<double>(row), true}});
  auto writePrefix = [&](int16_t colour, int16_t length) {
    SetColour(colour);
    MoveCursor(row, column);
    WriteText(text.substr(0, static_cast<size_t>(length)), true);
  };
  int16_t step = 1;
  // For "ABC" the steps run from 1 to 5: the first two only wait, and the last writes ABC, then
  // AB, then A, each shorter prefix recolouring the letters under it.
  while (step != static_cast<int16_t>(text.size()) + 3) {
    if (step > 2) {
      writePrefix(headColour, step - 2);
      timeline::Record("letter", LastCharacterStoredAt(), {{"letters", static_cast<long long>(step - 2)}});
    }
    if (step > 3) writePrefix(trailColour, step - 3);
    if (step > 4) writePrefix(bodyColour, step - 4);
    WaitSeconds(stepWait);
    ++step;
  }
  // The loop leaves the last two letters in the head and trail colours.
  MoveCursor(row, column);
  SetColour(bodyColour);
  WriteText(text, true);
}
