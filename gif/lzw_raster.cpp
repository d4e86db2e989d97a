#include "gif/lzw_raster.h"

#include <array>
#include <bit>
#include <cmath>

#include "gif/byte_reader.h"
#include "gif/raster_output.h"

namespace gif {

namespace {

std::array<int16_t, 9> topBitsDivisor{};
std::array<int32_t, 12> powerOfTwo{};

int16_t clearCode = 0, endCode = 0, firstFreeCode = 0, nextFreeCode = 0;
int16_t initialCodeSize = 0, codeSize = 0, initialMaxCode = 0, maxCode = 0;
int16_t bitsLeft = 0, lastDataByte = 0;
int32_t bitAccumulator = 0;
int16_t newCode = 0, workCode = 0, oldCode = 0, firstPixel = 0;
std::array<int16_t, kDictionarySize> prefixTable{}, suffixTable{};
// The number of pixels in each entry's string, and whether those numbers hold: an
// entry whose prefix is not older than itself (damage after a clear code) makes
// later lengths unreliable, and the strings then go through the stack only.
std::array<int16_t, kDictionarySize> stringLength{};
int16_t lengthsHold = 0;

int16_t PowerOfTwo(int exponent) { return static_cast<int16_t>(std::lround(std::pow(2.0, exponent))); }

// The next code of `codeSize` bits, into `newCode`.
inline void ReadCode() {
  int bits = bitsLeft;
  if (bits == 0) {
    ReadBlockByte();
    lastDataByte = currentByte;
    bits = 8;
  }
  // The divisors are powers of two: dividing by one is shifting by its exponent.
  int32_t gathered =
      lastDataByte >> std::countr_zero(static_cast<uint16_t>(topBitsDivisor[static_cast<size_t>(bits)]));
  while (bits < codeSize) {
    ReadBlockByte();
    lastDataByte = currentByte;
    gathered |= lastDataByte * powerOfTwo[static_cast<size_t>(bits)];
    bits += 8;
  }
  bitAccumulator = gathered;
  bitsLeft = static_cast<int16_t>(bits - codeSize);
  newCode = static_cast<int16_t>(bitAccumulator & maxCode);
}

// Each show starts from the state of the first: an empty dictionary, no code before.
void ForgetEarlierPicture() {
  prefixTable.fill(0);
  suffixTable.fill(0);
  stringLength.fill(0);
  oldCode = firstPixel = 0;
  lengthsHold = -1;
}

void OutputPixel(int16_t value) {
  pixelStack[0] = value;
  stackCount = 1;
  OutputStack();
}

int Length(int code) { return code < firstFreeCode ? 1 : stringLength[static_cast<size_t>(code)]; }

void AddEntry() {
  if (nextFreeCode >= kDictionarySize) return;
  prefixTable[static_cast<size_t>(nextFreeCode)] = oldCode;
  suffixTable[static_cast<size_t>(nextFreeCode)] = firstPixel;
  if (oldCode >= nextFreeCode) lengthsHold = 0;
  stringLength[static_cast<size_t>(nextFreeCode)] = static_cast<int16_t>(Length(oldCode) + 1);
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

// Writes the string of `code` straight into its row, from its last pixel back,
// when its length is known and it lands whole on the visible part of the row.
// `pending` marks the entry about to be made: the previous string and its first
// pixel. A code not defined since the last clear has no length to go by.
bool StoreStringDirectly(int code, bool pending) {
  int chainLength = Length(code), length = chainLength + (pending ? 1 : 0);
  if (lengthsHold == 0 || code >= nextFreeCode || rowShown == 0 || outX < 0 || outX + length > kScreenWidth ||
      length > static_cast<uint16_t>(imageRight - outX))
    return false;
  uint8_t* pixel = videoMemory + rowBase + outX + length - 1;
  if (pending) *pixel-- = static_cast<uint8_t>(firstPixel);
  for (int steps = chainLength - 1; steps > 0; --steps) {
    *pixel-- = static_cast<uint8_t>(suffixTable[static_cast<size_t>(code)]);
    code = prefixTable[static_cast<size_t>(code)];
  }
  *pixel = static_cast<uint8_t>(code);
  workCode = firstPixel = static_cast<int16_t>(code);
  outX = static_cast<int16_t>(outX + length);
  pixelsUnbooked += length;
  if (outX == imageRight) NextScanLine();
  return true;
}

// The string through the stack: its pixels may cross rows or leave the screen.
// False for a chain that loops.
bool StackString(int code, bool pending) {
  const int first = firstFreeCode;
  int count = 0;
  if (pending) pixelStack[static_cast<size_t>(count++)] = firstPixel;
  while (code >= first) {
    if (count == kDictionarySize - 1) return false;  // longer than any chain: it loops
    pixelStack[static_cast<size_t>(count++)] = suffixTable[static_cast<size_t>(code)];
    code = prefixTable[static_cast<size_t>(code)];
  }
  workCode = firstPixel = static_cast<int16_t>(code);
  pixelStack[static_cast<size_t>(count++)] = firstPixel;
  stackCount = static_cast<int16_t>(count);
  OutputStack();
  return true;
}

// Outputs the string of `newCode` and defines the next entry. False for a code
// that cannot be followed: one past the next entry, or a chain that loops.
bool OutputString() {
  if (newCode > nextFreeCode) return false;
  bool pending = newCode == nextFreeCode;
  int code = pending ? oldCode : newCode;
  if (!StoreStringDirectly(code, pending) && !StackString(code, pending)) return false;
  AddEntry();
  oldCode = newCode;
  return true;
}

}  // namespace

void FillPowerTables() {
  for (int i = 0; i <= 7; ++i) topBitsDivisor[static_cast<size_t>(8 - i)] = PowerOfTwo(i);
  for (int i = 0; i <= 11; ++i) powerOfTwo[static_cast<size_t>(i)] = PowerOfTwo(i);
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
  StartOutput();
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

}  // namespace gif
