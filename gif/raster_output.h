#pragma once

#include <array>
#include <cstdint>

// Where the decoded pixels go: the image's rows in order or in the four interlace
// passes, stored straight into video memory and cut to the 320x200 screen.
namespace gif {

constexpr int16_t kScreenWidth = 320;
constexpr int16_t kScreenHeight = 200;
constexpr int16_t kDictionarySize = 4096;

struct RasterOutputState {
  // The image's place, from its descriptor: the first column and row after it, too.
  int16_t imageLeft = 0, imageTop = 0, imageRight = 0, imageBottom = 0;
  int16_t interlaced = 0;  // 64 for the four passes, 0 for rows in order

  int16_t outX = 0, outY = 0;  // the next pixel's column and row
  int32_t rowBase = 0;         // outY x 320
  int16_t pastBottom = 0;      // -1 once a row change has put outY past row 199
  // -1 while row `outY` may be written: it lies on the screen and is not the start
  // row of an interlace pass that falls below a short image.
  int16_t rowShown = 0;
  uint8_t* videoMemory = nullptr;
  int64_t pixelsUnbooked = 0;  // stored since the cost was last booked
  // The string being output, in order at the stack's top end: its last pixel is
  // the last entry, and it starts `stackCount` entries before the end.
  std::array<uint8_t, kDictionarySize> pixelStack{};
  int16_t stackCount = 0;
  int16_t interlacePass = 0, rowStep = 0;
};
extern RasterOutputState rasterOutput;
inline int16_t &imageLeft = rasterOutput.imageLeft, &imageTop = rasterOutput.imageTop,
               &imageRight = rasterOutput.imageRight, &imageBottom = rasterOutput.imageBottom;
inline int16_t& interlaced = rasterOutput.interlaced;
inline int16_t &outX = rasterOutput.outX, &outY = rasterOutput.outY;
inline int32_t& rowBase = rasterOutput.rowBase;
inline int16_t& pastBottom = rasterOutput.pastBottom;
inline int16_t& rowShown = rasterOutput.rowShown;
inline uint8_t*& videoMemory = rasterOutput.videoMemory;
inline int64_t& pixelsUnbooked = rasterOutput.pixelsUnbooked;
inline std::array<uint8_t, kDictionarySize>& pixelStack = rasterOutput.pixelStack;
inline int16_t& stackCount = rasterOutput.stackCount;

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
