#pragma once

#include <array>
#include <cstdint>

// Where the decoded pixels go: the image's rows in order or in the four interlace
// passes, stored straight into video memory and cut to the 320x200 screen.
namespace gif {

constexpr int16_t kScreenWidth = 320;
constexpr int16_t kScreenHeight = 200;
constexpr int16_t kDictionarySize = 4096;

// The image's place, from its descriptor: the first column and row after it, too.
extern int16_t imageLeft, imageTop, imageRight, imageBottom;
extern int16_t interlaced;  // 64 for the four passes, 0 for rows in order

extern int16_t outX, outY;  // the next pixel's column and row
extern int32_t rowBase;     // outY x 320
extern int16_t pastBottom;  // -1 once a row change has put outY past row 199
// -1 while row `outY` may be written: it lies on the screen and is not the start
// row of an interlace pass that falls below a short image.
extern int16_t rowShown;
extern uint8_t* videoMemory;
extern int64_t pixelsUnbooked;  // stored since the cost was last booked
// The string being output, in order at the stack's top end: its last pixel is
// the last entry, and it starts `stackCount` entries before the end.
extern std::array<uint8_t, kDictionarySize> pixelStack;
extern int16_t stackCount;

// The stretch of row `outY` from `outX` on whose pixels all go alike: `room` of
// them stored from `at`, or counted but not stored where `at` is null (past a
// screen edge, or on a row that is not shown). Never empty.
struct RowSpan {
  uint8_t* at;
  int room;
};
RowSpan SpanAtOutX();

// The output starts at the image's top-left corner, in the first pass.
void StartOutput();
// Moves the output to the first column of the image's next row.
void NextScanLine();
// Outputs the stacked string, from its first pixel on, span by span.
void OutputStack();
void BookPixels();

}  // namespace gif
