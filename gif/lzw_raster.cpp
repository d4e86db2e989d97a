#include "gif/lzw_raster.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "gif/gif_reader.h"
#include "platform/screen.h"

namespace gif {

int16_t interlacePass = 0, rowStep = 0;

namespace {

constexpr int16_t kDictionarySize = 4096;
constexpr int16_t kWidestCode = 12;
constexpr int16_t kScreenWidth = 320;
constexpr int16_t kScreenHeight = 200;

std::array<int16_t, 9> topBitsDivisor{};
std::array<int32_t, 12> powerOfTwo{};

int16_t clearCode = 0, endCode = 0, firstFreeCode = 0, nextFreeCode = 0;
int16_t initialCodeSize = 0, codeSize = 0, initialMaxCode = 0, maxCode = 0;
int16_t bitsLeft = 0, lastDataByte = 0;
int32_t bitAccumulator = 0;
int16_t newCode = 0, workCode = 0, oldCode = 0, firstPixel = 0, stackCount = 0;
std::array<int16_t, kDictionarySize> prefixTable{}, suffixTable{}, pixelStack{};

int16_t outX = 0, outY = 0;
int32_t rowBase = 0;
int16_t pastBottom = 0;
// -1 while row `outY` may be written: it lies on the screen and is not the start
// row of an interlace pass that falls below a short image.
int16_t rowShown = 0;
uint8_t* videoMemory = nullptr;
int64_t pixelsUnbooked = 0;  // stored since the cost was last booked

int16_t PowerOfTwo(int exponent) { return static_cast<int16_t>(std::lround(std::pow(2.0, exponent))); }

int16_t RowShownFlag(bool startOfPass) {
  bool onScreen = outY >= 0 && outY < kScreenHeight;
  bool belowShortImage = startOfPass && outY >= imageBottom;
  return onScreen && !belowShortImage ? -1 : 0;
}

void BookPixels() {
  if (pixelsUnbooked == 0) return;
  ChargePixels(pixelsUnbooked);
  pixelsUnbooked = 0;
}

// Each show starts from the state of the first: an empty dictionary, no code before.
void ForgetEarlierPicture() {
  prefixTable.fill(0);
  suffixTable.fill(0);
  oldCode = firstPixel = 0;
  pastBottom = 0;
}

void SetUpDecoder() {
  ForgetEarlierPicture();
  int16_t minimumCodeSize = currentByte;
  clearCode = PowerOfTwo(minimumCodeSize);
  endCode = static_cast<int16_t>(clearCode + 1);
  firstFreeCode = static_cast<int16_t>(clearCode + 2);
  nextFreeCode = firstFreeCode;
  initialCodeSize = static_cast<int16_t>(minimumCodeSize + 1);
  codeSize = initialCodeSize;
  initialMaxCode = static_cast<int16_t>(PowerOfTwo(minimumCodeSize + 1) - 1);
  maxCode = initialMaxCode;
  bitsLeft = 0;
  blockLength = 0;
  blockPosition = 1;
  outX = imageLeft;
  outY = imageTop;
  rowBase = int32_t{outY} * kScreenWidth;
  rowShown = RowShownFlag(false);
  videoMemory = ScreenMemory().data();
}

inline void OutputPixel(int16_t value) {
  if (rowShown != 0 && outX >= 0 && outX < kScreenWidth) {
    videoMemory[rowBase + outX] = static_cast<uint8_t>(value);
    ++pixelsUnbooked;
  }
  ++outX;
  if (outX == imageRight) NextScanLine();
}

inline void Push(int16_t value) { pixelStack[static_cast<size_t>(stackCount++)] = value; }

void AddEntry() {
  if (nextFreeCode >= kDictionarySize) return;
  prefixTable[static_cast<size_t>(nextFreeCode)] = oldCode;
  suffixTable[static_cast<size_t>(nextFreeCode)] = firstPixel;
  ++nextFreeCode;
  if (nextFreeCode > maxCode && codeSize < kWidestCode) {
    ++codeSize;
    maxCode = static_cast<int16_t>(maxCode * 2 + 1);
  }
}

void StartAfterClear() {
  nextFreeCode = firstFreeCode;
  codeSize = initialCodeSize;
  maxCode = initialMaxCode;
  ReadCode();
  workCode = oldCode = firstPixel = newCode;
  OutputPixel(firstPixel);
}

// Outputs the string of `newCode` and defines the next entry. False for a code
// that cannot be followed: one past the next entry, or a chain that loops.
bool OutputString() {
  workCode = newCode;
  stackCount = 0;
  if (workCode > nextFreeCode) return false;
  if (workCode == nextFreeCode) {
    workCode = oldCode;
    Push(firstPixel);
  }
  while (workCode >= firstFreeCode) {
    if (stackCount == kDictionarySize) return false;
    Push(suffixTable[static_cast<size_t>(workCode)]);
    workCode = prefixTable[static_cast<size_t>(workCode)];
  }
  firstPixel = workCode;
  OutputPixel(firstPixel);
  while (stackCount > 0) OutputPixel(pixelStack[static_cast<size_t>(--stackCount)]);
  AddEntry();
  oldCode = newCode;
  return true;
}

void DecodeRaster() {
  for (;;) {
    ReadCode();
    if (newCode == clearCode) {
      StartAfterClear();
    } else if (newCode != endCode && !OutputString()) {
      break;
    }
    if (newCode == endCode || pastBottom != 0) break;
  }
  BookPixels();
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

void FillPowerTables() {
  for (int i = 0; i <= 7; ++i) topBitsDivisor[static_cast<size_t>(8 - i)] = PowerOfTwo(i);
  for (int i = 0; i <= 11; ++i) powerOfTwo[static_cast<size_t>(i)] = PowerOfTwo(i);
}

void DecodeImage() {
  // Wider codes would index past the tables, and a row without columns never ends.
  bool drawable = currentByte < kWidestCode && imageWidth > 0;
  if (drawable) SetUpDecoder();
  SetUpScreen();
  if (drawable) DecodeRaster();
}

void ReadCode() {
  if (bitsLeft == 0) {
    ReadBlockByte();
    lastDataByte = currentByte;
    bitsLeft = 8;
  }
  bitAccumulator = lastDataByte / topBitsDivisor[static_cast<size_t>(bitsLeft)];
  while (bitsLeft < codeSize) {
    ReadBlockByte();
    lastDataByte = currentByte;
    bitAccumulator |= lastDataByte * powerOfTwo[static_cast<size_t>(bitsLeft)];
    bitsLeft = static_cast<int16_t>(bitsLeft + 8);
  }
  bitsLeft = static_cast<int16_t>(bitsLeft - codeSize);
  newCode = static_cast<int16_t>(bitAccumulator & maxCode);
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

}  // namespace gif
