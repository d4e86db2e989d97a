/*
 * Draws text, boxes and pixel blocks straight into the emulated adapter's memory: character cells
 * in the text mode, one byte per pixel in both graphics modes. gScreen holds the cursor and
 * colours that the calls share. WriteText passes each character to DrawCharacter, which stores a
 * cell or draws a glyph, while EndLine moves the cursor down or scrolls. Require ends the program
 * on values a service refuses, and the work is charged at the speed model's costs.
 */
#include "platform/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/load_image.h"
#include "platform/machine/font.h"
#include "platform/program_end.h"
#include "platform/system.h"
#include "platform/timeline.h"

namespace {

using machine::VideoMode;

#if defined(__x86_64__)
// Rows of 33 to 64 bytes as two 32-byte moves each, the second overlapping the
// first, on processors that have them.
[[gnu::target("avx2")]] void CopyRowsWide(uint8_t* to, int toPitch, const uint8_t* from, int fromPitch,
                                          size_t count, int height) {
  for (int row = 0; row < height; ++row, to += toPitch, from += fromPitch) {
    // A row of 40 bytes is covered by bytes 0 to 31 and 8 to 39. Below 32 bytes the tail would
    // start before the row, and above 64 a gap would stay between the two.
    __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + count - 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), head);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + count - 32), tail);
  }
}
#endif

// A block's rows are a few dozen bytes each: 16-byte moves, the last ones
// overlapping those before, chosen once for all the rows, where the library's
// copy would spend longer choosing its way at every row than copying.
void CopyRows(uint8_t* to, int toPitch, const uint8_t* from, int fromPitch, int width, int height) {
  constexpr size_t kChunk = 16;
  auto count = static_cast<size_t>(width);
  auto rows = [&](auto copyRow) {
    for (int row = 0; row < height; ++row, to += toPitch, from += fromPitch) copyRow(to, from);
  };
  auto move = [](uint8_t* into, const uint8_t* out, size_t at) { std::memcpy(into + at, out + at, kChunk); };
  // A 16-byte move would run past the end of so short a row.
  if (count < kChunk) {
    rows([count](uint8_t* into, const uint8_t* out) { std::copy_n(out, count, into); });
  } else if (count <= 2 * kChunk) {
    // 20 bytes go as 0 to 15 and 4 to 19.
    rows([&](uint8_t* into, const uint8_t* out) { move(into, out, 0), move(into, out, count - kChunk); });
#if defined(__x86_64__)
  } else if (count <= 4 * kChunk && __builtin_cpu_supports("avx2")) {
    CopyRowsWide(to, toPitch, from, fromPitch, count, height);
#endif
  } else if (count <= 4 * kChunk) {
    // Two moves from the front and two from the back: 50 bytes go from offsets 0, 16, 18 and 34,
    // which leaves no gap up to 64 bytes.
    rows([&](uint8_t* into, const uint8_t* out) {
      move(into, out, 0), move(into, out, kChunk);
      move(into, out, count - 2 * kChunk), move(into, out, count - kChunk);
    });
  } else {
    rows([count](uint8_t* into, const uint8_t* out) { std::memcpy(into, out, count); });
  }
}

// Row and column count from 1. After a character in the last column, column stands at Columns() +
// 1, and the line ends only when more text comes. The attribute is kept ready-made from the two
// text colours.
struct ScreenState {
  int row = 1, column = 1;
  int16_t textForeground = 7, textBackground = 0;
  uint8_t attribute = 0x07;
  int16_t graphicsForeground = 15;
  machine::Nanos characterStoredAt{0};
};
ScreenState gScreen;
platform::LoadImageEntry screenEntry{gScreen};

machine::Video& Adapter() { return platform::Pc().video; }
const machine::SpeedModel& Costs() { return platform::Pc().speed; }
bool InTextMode() { return Adapter().Mode() == VideoMode::Text80x25; }
int Columns() { return Adapter().Geometry().columns; }
int Rows() { return Adapter().Geometry().rows; }

// Does not return when the check fails, so the code after a call may rely on the condition.
void Require(bool ok, std::string_view what) {
  if (!ok) IllegalFunctionCall(what);
}

void StoreTextCell(int row, int column, uint8_t code, uint8_t attribute) {
  auto cells = Adapter().TextCells();
  // Two bytes a cell, the code and then the attribute: row 2, column 3 is at (80 + 2) * 2 = 164.
  size_t at = static_cast<size_t>(((row - 1) * Columns() + column - 1) * 2);
  cells[at] = code;
  cells[at + 1] = attribute;
}

void FillPixelRows(int top, int count, uint8_t colour) {
  auto& video = Adapter();
  if (video.Mode() == VideoMode::Graphics320x200x256) {
    std::memset(video.Pixels256().data() + top * 320, colour, static_cast<size_t>(count * 320));
  } else {
    // Asking for Pixels16 also marks the 16-colour pixels as drawn on, so the next clear does its
    // work.
    std::memset(video.Pixels16().data() + top * 640, colour, static_cast<size_t>(count * 640));
  }
}

// A glyph row's eight pixels at once: each bit of the row as a byte of all ones
// or all zeros, bit 7 in the first byte.
static_assert(std::endian::native == std::endian::little);
// Multiplying by a byte repeats it in all eight places: 0Fh becomes 0F0F0F0F0F0F0F0Fh.
constexpr uint64_t kEveryByte = 0x0101010101010101;
// Row 81h, its outer pixels lit, gives FF000000000000FFh. The lowest byte is stored first, as the
// leftmost pixel, which is why the byte order is asserted above.
constexpr auto kRowMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (size_t bits = 0; bits < masks.size(); ++bits)
    for (int pixel = 0; pixel < 8; ++pixel)
      if (bits & (0x80 >> pixel)) masks[bits] |= uint64_t{0xFF} << (8 * pixel);
  return masks;
}();

void DrawGlyph(int row, int column, uint8_t code) {
  auto& video = Adapter();
  const auto& geometry = video.Geometry();
  int x = (column - 1) * 8, y = (row - 1) * geometry.cellHeight;
  uint64_t colour = kEveryByte * static_cast<uint8_t>(gScreen.graphicsForeground);
  auto drawRows = [&](std::span<const uint8_t> glyph, std::span<uint8_t> pixels, int pitch) {
    uint8_t* at = pixels.data() + y * pitch + x;
    for (uint8_t bits : glyph) {
      // Unlit pixels become colour 0, so a glyph replaces what was in its cell rather than lying
      // over it.
      uint64_t lit = kRowMasks[bits] & colour;
      std::memcpy(at, &lit, sizeof lit);
      at += pitch;
    }
  };
  if (video.Mode() == VideoMode::Graphics320x200x256) {
    drawRows(machine::kFont8x8[code], video.Pixels256(), 320);
  } else {
    drawRows(machine::kFont8x16[code], video.Pixels16(), 640);
  }
  platform::Charge(Costs().glyphRow * geometry.cellHeight);
}

// Scrolls every row but the screen's last, which stays as it is: with 25 rows, rows 2 to 24 move
// up by one and row 24 is blanked. The text mode is charged for one row of characters, a graphics
// mode for all the window's pixels.
void ScrollWindowUp() {
  int windowRows = Rows() - 1;
  if (InTextMode()) {
    auto cells = Adapter().TextCells();
    size_t rowBytes = static_cast<size_t>(Columns() * 2);
    // Source and destination overlap, so this has to be memmove.
    std::memmove(cells.data(), cells.data() + rowBytes, rowBytes * (windowRows - 1));
    for (int column = 1; column <= Columns(); ++column)
      StoreTextCell(windowRows, column, ' ', gScreen.attribute);
    platform::Charge(Costs().textCell * Columns());
    return;
  }
  auto& video = Adapter();
  int cellHeight = video.Geometry().cellHeight, width = video.Geometry().width;
  std::span<uint8_t> pixels = video.Mode() == VideoMode::Graphics320x200x256
                                  ? std::span<uint8_t>(video.Pixels256())
                                  : video.Pixels16();
  std::memmove(pixels.data(), pixels.data() + cellHeight * width,
               static_cast<size_t>((windowRows - 1) * cellHeight * width));
  // The freed row takes colour 0 here, where the text mode uses the current attribute.
  FillPixelRows((windowRows - 1) * cellHeight, cellHeight, 0);
  platform::Charge(Costs().pixel * (windowRows * cellHeight * width));
}

void EndLine() {
  gScreen.column = 1;
  int windowBottom = Rows() - 1;
  // MoveCursor can put the cursor on the last screen row, below the window; a line end there
  // scrolls too and brings the cursor back to the window's bottom row.
  if (gScreen.row >= windowBottom) {
    ScrollWindowUp();
    gScreen.row = windowBottom;
  } else {
    ++gScreen.row;
  }
}

void DrawCharacter(uint8_t code) {
  // Wrapping waits for the next character, so a text that just fills the last row of the window
  // does not scroll it.
  if (gScreen.column > Columns()) EndLine();
  // Taken before the charge, so it is the moment the character goes in, not when its cost has been
  // paid.
  gScreen.characterStoredAt = timeline::ShowTime();
  if (InTextMode()) {
    StoreTextCell(gScreen.row, gScreen.column, code, gScreen.attribute);
    platform::Charge(Costs().textCell);
  } else {
    DrawGlyph(gScreen.row, gScreen.column, code);
  }
  ++gScreen.column;
}

// In the default rounding mode halves go to the even number: 2.5 gives 2 and 3.5 gives 4.
int RoundToNearest(float value) { return static_cast<int>(std::nearbyint(value)); }

std::span<uint8_t, 64000> Pixels() { return Adapter().Pixels256(); }

void RequireGraphics256(std::string_view what) {
  Require(Adapter().Mode() == VideoMode::Graphics320x200x256, what);
}

}  // namespace

void ClearScreen() {
  auto& video = Adapter();
  if (InTextMode()) {
    for (int row = 1; row <= Rows(); ++row)
      for (int column = 1; column <= Columns(); ++column) StoreTextCell(row, column, ' ', gScreen.attribute);
    platform::Charge(Costs().textCell * Rows() * Columns());
  } else {
    video.ClearPixels();
    // A quarter of the usual pixel cost: 64000 pixels at 300 ns come to 4.8 ms. It is charged even
    // when ClearPixels finds the 16-colour pixels already clear.
    platform::Charge(Costs().pixel * video.Geometry().width * video.Geometry().height / 4);
  }
  gScreen.row = gScreen.column = 1;
  timeline::Record("clear");
}

void SetColour(std::optional<int16_t> foreground, std::optional<int16_t> background) {
  Require(foreground || background, "SetColour without a colour");
  platform::Charge(Costs().serviceCall);
  if (!InTextMode()) {
    int16_t limit = Adapter().Mode() == VideoMode::Graphics320x200x256 ? 255 : 15;
    Require(!background, "SetColour background in a graphics mode");
    // The foreground is present here: one colour has to be given, and a background has just been
    // refused.
    Require(*foreground >= 0 && *foreground <= limit, "SetColour foreground out of range");
    gScreen.graphicsForeground = *foreground;
    return;
  }
  Require(!foreground || (*foreground >= 0 && *foreground <= 31), "SetColour foreground out of range");
  Require(!background || (*background >= 0 && *background <= 15), "SetColour background out of range");
  gScreen.textForeground = foreground.value_or(gScreen.textForeground);
  gScreen.textBackground = background.value_or(gScreen.textBackground);
  // Foregrounds 16 to 31 are colours 0 to 15 with bit 7, the VGA's blink bit. Foreground 20 on
  // background 1 gives 16 + 4 + 128 = 94h. Only the background's low three bits fit, so 9 shows as
  // 1.
  gScreen.attribute = static_cast<uint8_t>((gScreen.textBackground & 7) * 16 + (gScreen.textForeground & 15) +
                                           (gScreen.textForeground >= 16 ? 0x80 : 0));
}

void MoveCursor(std::optional<float> row, std::optional<float> column) {
  platform::Charge(Costs().serviceCall);
  int newRow = row ? RoundToNearest(*row) : gScreen.row;
  int newColumn = column ? RoundToNearest(*column) : gScreen.column;
  // Only a coordinate that was given is checked, since the kept column may stand one past the last
  // after a full line. Both checks come before the cursor moves.
  Require(!row || (newRow >= 1 && newRow <= Rows()), "MoveCursor row out of range");
  Require(!column || (newColumn >= 1 && newColumn <= Columns()), "MoveCursor column out of range");
  gScreen.row = newRow;
  gScreen.column = newColumn;
}

void WriteText(std::string_view text, bool lineEnd) {
  platform::Charge(Costs().serviceCall);
  auto length = static_cast<int>(text.size());
  // A text that does not fit in the rest of the line starts on a new one: at column 70 of 80 there
  // are 11 cells left, so 12 characters move down. From column 1 it stays, and DrawCharacter wraps
  // it.
  if (length > 0 && length > Columns() + 1 - gScreen.column && gScreen.column != 1) EndLine();
  // Every byte is drawn as a character; line ends and other control codes have no effect of their
  // own.
  for (char c : text) DrawCharacter(static_cast<uint8_t>(c));
  if (lineEnd) EndLine();
}

void SetScreenMode(int16_t mode) {
  Require(mode == 0x13 || mode == 0x12, "SetScreenMode mode not 13h or 12h");
  auto wanted = static_cast<VideoMode>(mode);
  // Asking for the mode in force does nothing: the picture, cursor and colour stay, and no time is
  // charged.
  if (Adapter().Mode() == wanted) return;
  platform::Charge(Costs().modeSet);
  Adapter().SetMode(wanted);
  gScreen.row = gScreen.column = 1;
  gScreen.graphicsForeground = 15;
  timeline::Record("mode", {{"mode", mode == 0x13 ? "13h" : "12h"}});
}

void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  Require(!InTextMode(), "FillBox in the text mode");
  const auto& geometry = Adapter().Geometry();
  bool is256 = Adapter().Mode() == VideoMode::Graphics320x200x256;
  Require(colour >= 0 && colour <= (is256 ? 255 : 15), "FillBox colour out of range");
  // The corners may come in any order and are clipped to the screen: x from 10 to -5 fills columns
  // 0 to 10.
  int left = std::max<int>(0, std::min(x1, x2)), right = std::min<int>(geometry.width - 1, std::max(x1, x2));
  int top = std::max<int>(0, std::min(y1, y2)), bottom = std::min<int>(geometry.height - 1, std::max(y1, y2));
  platform::Charge(Costs().serviceCall);
  // A box wholly off the screen ends up with its edges crossed: x from 330 to 340 gives left 330
  // and right 319. It costs only the call.
  if (left > right || top > bottom) return;
  std::span<uint8_t> pixels = is256 ? std::span<uint8_t>(Adapter().Pixels256()) : Adapter().Pixels16();
  for (int y = top; y <= bottom; ++y)
    std::memset(pixels.data() + y * geometry.width + left, colour, static_cast<size_t>(right - left + 1));
  platform::Charge(Costs().pixel * int64_t{right - left + 1} * (bottom - top + 1));
}

void CopyBlock(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::span<int16_t> buffer) {
  RequireGraphics256("CopyBlock outside the 256-colour mode");
  int left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
  Require(left >= 0 && right < 320 && top >= 0 && bottom < 200, "CopyBlock off the screen");
  int width = right - left + 1, height = bottom - top + 1;
  Require(buffer.size_bytes() >= static_cast<size_t>(4 + width * height), "CopyBlock buffer too small");
  // The header is the width in bits and the height in rows, and the pixels follow from byte 4. A
  // block 16 wide and 10 high stores 128 and 10 and needs 4 + 160 bytes, or 82 elements.
  buffer[0] = static_cast<int16_t>(width * 8);
  buffer[1] = static_cast<int16_t>(height);
  auto bytes = std::as_writable_bytes(buffer).subspan(4);
  auto pixels = Pixels();
  CopyRows(reinterpret_cast<uint8_t*>(bytes.data()), width, pixels.data() + top * 320 + left, 320, width,
           height);
  platform::Charge(Costs().serviceCall + Costs().pixel * width * height);
}

void PasteBlock(int16_t x, int16_t y, std::span<const int16_t> buffer) {
  RequireGraphics256("PasteBlock outside the 256-colour mode");
  // The header has to be there before its width and height can be read.
  Require(buffer.size() >= 2, "PasteBlock buffer too small");
  // Undoes the width in bits that CopyBlock stores.
  int width = buffer[0] / 8, height = buffer[1];
  Require(width > 0 && height > 0, "PasteBlock empty block");
  Require(buffer.size_bytes() >= static_cast<size_t>(4 + width * height), "PasteBlock buffer too small");
  // Unlike FillBox, a block is not clipped: one that crosses an edge ends the program.
  Require(x >= 0 && y >= 0 && x + width <= 320 && y + height <= 200, "PasteBlock off the screen");
  auto bytes = std::as_bytes(buffer).subspan(4);
  auto pixels = Pixels();
  // Every pixel is copied, colour 0 included, so nothing shows through the block.
  CopyRows(pixels.data() + y * 320 + x, 320, reinterpret_cast<const uint8_t*>(bytes.data()), width, width,
           height);
  platform::Charge(Costs().serviceCall + Costs().pixel * width * height);
}

// Gives direct access without charging for it; ChargePixels lets the caller account for the pixels
// it touches.
std::span<uint8_t, 64000> ScreenMemory() { return Pixels(); }

void ChargePixels(int64_t count) { platform::Charge(Costs().pixel * count); }

CursorPosition CursorNow() { return {gScreen.row, gScreen.column}; }
uint8_t TextAttribute() { return gScreen.attribute; }
int16_t GraphicsForeground() { return gScreen.graphicsForeground; }
machine::Nanos LastCharacterStoredAt() { return gScreen.characterStoredAt; }

namespace platform {

// Resets only the cursor, colours and character time; the adapter's mode and memory stay as they
// are.
void ResetScreenState() { gScreen = {}; }

}  // namespace platform
