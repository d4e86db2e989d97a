#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/machine/clock.h"

// The screen services of the video BIOS and the language runtime, as the program
// sees them. Positions count rows and columns from 1; pixels from 0.

void ClearScreen();
void SetColour(std::optional<int16_t> foreground, std::optional<int16_t> background = std::nullopt);
void MoveCursor(std::optional<float> row, std::optional<float> column);
void WriteText(std::string_view text, bool lineEnd);
void SetScreenMode(int16_t mode);  // 13h or 12h

void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
// The block format: width x 8, height, then the pixel bytes row by row.
void CopyBlock(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::span<int16_t> buffer);
void PasteBlock(int16_t x, int16_t y, std::span<const int16_t> buffer);

// The 64000 bytes of the 320x200 256-colour screen at A000:0000, for code that
// stores pixels straight into video memory; `ChargePixels` books their cost.
std::span<uint8_t, 64000> ScreenMemory();
void ChargePixels(int64_t count);

struct CursorPosition {
  int row, column;
};
CursorPosition CursorNow();
uint8_t TextAttribute();
int16_t GraphicsForeground();
// The show time at which the last character written went into the display
// memory, before its cost was booked: a frame boundary from then shows it.
machine::Nanos LastCharacterStoredAt();
