#include "gif/raster_output.h"

#include "platform/screen.h"

namespace gif {

int16_t imageLeft = 0, imageTop = 0, imageRight = 0, imageBottom = 0;
int16_t interlaced = 0;
int16_t outX = 0, outY = 0;
int32_t rowBase = 0;
int16_t pastBottom = 0;
int16_t rowShown = 0;
uint8_t* videoMemory = nullptr;
int64_t pixelsUnbooked = 0;
std::array<int16_t, kDictionarySize> pixelStack{};
int16_t stackCount = 0;

namespace {

int16_t interlacePass = 0, rowStep = 0;

int16_t RowShownFlag(bool startOfPass) {
  bool onScreen = outY >= 0 && outY < kScreenHeight;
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

uint8_t* ShownRow() { return rowShown != 0 ? videoMemory + rowBase : nullptr; }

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

// The loop keeps the fields it moves in locals, since each byte stored could
// otherwise alias them.
void OutputStack() {
  int x = outX, count = stackCount, stored = 0;
  const int right = imageRight;
  uint8_t* row = ShownRow();
  while (count > 0) {
    int16_t value = pixelStack[static_cast<size_t>(--count)];
    if (row != nullptr && static_cast<unsigned>(x) < kScreenWidth) {
      row[x] = static_cast<uint8_t>(value);
      ++stored;
    }
    x = static_cast<int16_t>(x + 1);
    if (x == right) {
      pixelsUnbooked += stored;
      stored = 0;
      NextScanLine();
      x = outX;
      row = ShownRow();
    }
  }
  outX = static_cast<int16_t>(x);
  stackCount = 0;
  pixelsUnbooked += stored;
}

void BookPixels() {
  if (pixelsUnbooked == 0) return;
  ChargePixels(pixelsUnbooked);
  pixelsUnbooked = 0;
}

}  // namespace gif
