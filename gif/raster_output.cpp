/*
 * Places decoded pixels on the screen row by row. StartOutput sets the position, for which the
 * image's edges and `interlaced` must already be known; OutputStack then copies a string in the
 * spans SpanAtOutX measures, and NextScanLine moves on when one reaches the image's right edge.
 * The decoder also moves the shared position in `rasterOutput`, so a change of row must renew
 * `rowBase` and `rowShown` too.
 */
#include "gif/raster_output.h"

#include <algorithm>

#include "platform/load_image.h"
#include "platform/screen.h"

namespace gif {

RasterOutputState rasterOutput;

namespace {

platform::LoadImageEntry rasterOutputEntry{rasterOutput};
int16_t &interlacePass = rasterOutput.interlacePass, &rowStep = rasterOutput.rowStep;

int16_t RowShownFlag(bool startOfPass) {
  bool onScreen = outY >= 0 && outY < kScreenHeight;
  // With a top of 0 and three rows, pass 1 would start at row 4, outside the image, so that row is
  // hidden.
  bool belowShortImage = startOfPass && outY >= imageBottom;
  return onScreen && !belowShortImage ? -1 : 0;
}

// Starts pass `interlacePass` of an interlaced image; false once the last has ended.
bool StartPass() {
  switch (interlacePass) {
    case 1: outY = static_cast<int16_t>(imageTop + 4), rowStep = 8; return true;
    case 2: outY = static_cast<int16_t>(imageTop + 2), rowStep = 4; return true;
    case 3: outY = static_cast<int16_t>(imageTop + 1), rowStep = 2; return true;
    default: return false;
  }
}

}  // namespace

void StartOutput() {
  interlacePass = 0;
  rowStep = 8;
  outX = imageLeft;
  outY = imageTop;
  rowBase = int32_t{outY} * kScreenWidth;
  pastBottom = 0;
  rowShown = RowShownFlag(false);
  videoMemory = ScreenMemory().data();
}

void NextScanLine() {
  bool startOfPass = false;
  if (interlaced != 0) {
    outY = static_cast<int16_t>(outY + rowStep);
    // For 200 rows from 0, the first pass takes rows 0, 8 and so on to 192; 200 ends it.
    if (outY >= imageBottom) {
      ++interlacePass;
      startOfPass = StartPass();
    }
  } else {
    ++outY;
  }
  outX = imageLeft;
  rowBase = int32_t{outY} * kScreenWidth;
  pastBottom = outY > kScreenHeight - 1 ? -1 : 0;
  rowShown = RowShownFlag(startOfPass);
  BookPixels();
}

// Columns count as 16-bit values: a row that runs past 32767 goes on from -32768.
RowSpan SpanAtOutX() {
  // The cast undoes the wrap: from 32760 to a right edge of -32760 is 16 columns.
  int toRowEnd = static_cast<uint16_t>(imageRight - outX);
  if (rowShown == 0) return {nullptr, toRowEnd};
  if (outX >= 0 && outX < kScreenWidth)
    return {videoMemory + rowBase + outX, std::min(toRowEnd, kScreenWidth - outX)};
  return {nullptr, std::min<int>(toRowEnd, static_cast<uint16_t>(-outX))};  // up to column 0
}

void OutputStack() {
  const uint8_t* pixel = pixelStack.end() - stackCount;
  for (int count = stackCount; count > 0;) {
    RowSpan span = SpanAtOutX();
    int taken = std::min(count, span.room);
    if (span.at != nullptr) {
      std::copy_n(pixel, taken, span.at);
      pixelsUnbooked += taken;
    }
    pixel += taken, count -= taken;
    outX = static_cast<int16_t>(outX + taken);
    // A span never passes the right edge, so equality is enough.
    if (outX == imageRight) NextScanLine();
  }
  stackCount = 0;
}

void BookPixels() {
  if (pixelsUnbooked == 0) return;
  ChargePixels(pixelsUnbooked);
  pixelsUnbooked = 0;
}

}  // namespace gif
