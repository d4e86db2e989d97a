#include "gif/lzw_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "gif/byte_reader.h"
#include "gif/raster_output.h"

namespace gif {

namespace {

int16_t clearCode = 0, endCode = 0, firstFreeCode = 0, nextFreeCode = 0;
int16_t initialCodeSize = 0, codeSize = 0, initialMaxCode = 0, maxCode = 0;
// Raster bits not yet taken, lowest first; `bitsLeft` of them count, and any above
// those are the sub-block's next bits already, in their places.
uint64_t bitAccumulator = 0;
int16_t bitsLeft = 0;
int16_t newCode = 0, oldCode = 0, firstPixel = 0;
std::array<int16_t, kDictionarySize> prefixTable{}, suffixTable{};
// The number of pixels in each entry's string, and whether those numbers hold: an
// entry whose prefix is not older than itself (damage after a clear code) makes
// later lengths unreliable, and the strings then go through the stack only.
std::array<int16_t, kDictionarySize> stringLength{};
int16_t lengthsHold = 0;

constexpr int16_t kFitsNoRow = 0x4000;  // longer than any row, and than any chain added to it

int16_t PowerOfTwo(int exponent) { return static_cast<int16_t>(std::lround(std::pow(2.0, exponent))); }

// The next code of `codeSize` bits, into `newCode`. Takes the raster bytes one at
// a time, so that the next sub-block is read only once its first byte is needed.
void ReadCode() {
  while (bitsLeft < codeSize) {
    ReadBlockByte();
    bitAccumulator |= uint64_t{static_cast<uint8_t>(currentByte)} << bitsLeft;
    bitsLeft = static_cast<int16_t>(bitsLeft + 8);
  }
  newCode = static_cast<int16_t>(bitAccumulator & static_cast<uint64_t>(maxCode));
  bitAccumulator >>= codeSize;
  bitsLeft = static_cast<int16_t>(bitsLeft - codeSize);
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

// Makes dictionary entry `at`: the string of `prefix`, then `suffix`.
void SetEntry(int at, int prefix, int suffix) {
  prefixTable[static_cast<size_t>(at)] = static_cast<int16_t>(prefix);
  suffixTable[static_cast<size_t>(at)] = static_cast<int16_t>(suffix);
  stringLength[static_cast<size_t>(at)] = static_cast<int16_t>(stringLength[static_cast<size_t>(prefix)] + 1);
}

void AddEntry() {
  if (nextFreeCode >= kDictionarySize) return;
  if (oldCode >= nextFreeCode) lengthsHold = 0;
  SetEntry(nextFreeCode, oldCode, firstPixel);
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
  oldCode = firstPixel = newCode;
  OutputPixel(firstPixel);
}

// Follows `code` back `count` steps through the dictionary.
int Skip(int code, int count) {
  for (; count > 0; --count) code = prefixTable[static_cast<size_t>(code)];
  return code;
}

// Writes the string of `code` backwards from its last pixel at `last`, and gives
// its first pixel. Only for a code whose length holds.
int WriteChain(int code, int firstFree, uint8_t* last) {
  for (; code >= firstFree; code = prefixTable[static_cast<size_t>(code)])
    *last-- = static_cast<uint8_t>(suffixTable[static_cast<size_t>(code)]);
  *last = static_cast<uint8_t>(code);
  return code;
}

// The same, its first pixel becoming `firstPixel`.
void WriteString(int code, uint8_t* last) {
  firstPixel = static_cast<int16_t>(WriteChain(code, firstFreeCode, last));
}

// Writes the last `count` pixels of the string of `code`, none of them its first.
void WriteLastPixels(int code, int count, uint8_t* last) {
  for (; count > 0; --count, code = prefixTable[static_cast<size_t>(code)])
    *last-- = static_cast<uint8_t>(suffixTable[static_cast<size_t>(code)]);
}

// `pending` marks the entry about to be made: the previous string and its first
// pixel. A code not defined since the last clear has no length to go by.
bool LengthHolds(int code) { return lengthsHold != 0 && code < nextFreeCode; }

int StringLength(int code, bool pending) {
  return stringLength[static_cast<size_t>(code)] + (pending ? 1 : 0);
}

// Writes the string straight into its row when it lands whole on the row's shown part.
bool StoreStringDirectly(int code, bool pending) {
  int length = StringLength(code, pending);
  if (!LengthHolds(code) || length > RoomInRow()) return false;
  uint8_t* last = videoMemory + rowBase + outX + length - 1;
  if (pending) *last-- = static_cast<uint8_t>(firstPixel);
  WriteString(code, last);
  outX = static_cast<int16_t>(outX + length);
  pixelsUnbooked += length;
  if (outX == imageRight) NextScanLine();
  return true;
}

// A string that ends one row and starts the next, on an image that lies within
// the screen's columns: its head up to the row's end, then its tail at the start
// of the next row.
bool StoreAcrossRowEnd(int code, bool pending) {
  int length = StringLength(code, pending), head = imageRight - outX, tail = length - head;
  if (!LengthHolds(code) || imageLeft < 0 || imageRight > kScreenWidth || head != RoomInRow() || tail <= 0 ||
      tail > imageRight - imageLeft)
    return false;
  int16_t lastPixel = firstPixel;  // a pending string ends on the pixel it starts with
  int chainTail = tail - (pending ? 1 : 0);
  WriteString(Skip(code, chainTail), videoMemory + rowBase + imageRight - 1);
  pixelsUnbooked += head;
  NextScanLine();
  if (rowShown != 0) {
    uint8_t* last = videoMemory + rowBase + outX + tail - 1;
    if (pending) *last-- = static_cast<uint8_t>(lastPixel);
    WriteLastPixels(code, chainTail, last);
    pixelsUnbooked += tail;
  }
  outX = static_cast<int16_t>(outX + tail);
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
  firstPixel = static_cast<int16_t>(code);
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
  if (!StoreStringDirectly(code, pending) && !StoreAcrossRowEnd(code, pending) && !StackString(code, pending))
    return false;
  AddEntry();
  oldCode = newCode;
  return true;
}

// Decodes the codes whose strings land whole inside the row's shown part, with
// the fields it moves in locals, since each byte stored could otherwise alias
// them. Stops at the first code it leaves to the other routines, in `newCode`,
// or, returning false, where the sub-block in hand runs out of bits.
bool StoreCodesStraight() {
  if (lengthsHold == 0 || oldCode >= nextFreeCode) return false;
  const int firstFree = firstFreeCode;
  const uint8_t* byte = reinterpret_cast<const uint8_t*>(byteBuffer.data()) + blockPosition - 1;
  const uint8_t* const blockEnd = reinterpret_cast<const uint8_t*>(byteBuffer.data()) + blockLength;
  uint64_t bits = bitAccumulator;
  int bitCount = bitsLeft, size = codeSize, mask = maxCode;
  int next = nextFreeCode, old = oldCode, first = firstPixel;
  uint8_t* const start = videoMemory + rowBase + outX;
  uint8_t* out = start;
  int room = RoomInRow();
  bool haveCode = true;
  int code = 0;
  for (;;) {
    if (bitCount < size) {
      if (blockEnd - byte >= 8) {
        uint64_t word;
        std::memcpy(&word, byte, sizeof word);
        bits |= word << bitCount;
        int taken = (63 - bitCount) >> 3;
        byte += taken, bitCount += taken * 8;
      } else {
        for (; byte < blockEnd && bitCount <= 56; bitCount += 8) bits |= uint64_t{*byte++} << bitCount;
        if (bitCount < size) {
          haveCode = false;
          break;
        }
      }
    }
    code = static_cast<int>(bits & static_cast<unsigned>(mask));
    bits >>= size;
    bitCount -= size;
    if (code >= next) {
      if (code > next) break;
      // The entry about to be made, made now, as the code names it: the previous
      // string and its first pixel. It is made again below with the same values.
      SetEntry(next, old, first);
    }
    int length = stringLength[static_cast<size_t>(code)];  // the clear and end codes fit nowhere
    if (length >= room) break;
    first = WriteChain(code, firstFree, out + length - 1);
    out += length, room -= length;
    if (next < kDictionarySize) {
      SetEntry(next, old, first);
      if (++next > mask && size < kWidestCode) ++size, mask = mask * 2 + 1;
    }
    old = code;
  }
  blockPosition = static_cast<int16_t>(blockLength - (blockEnd - byte) + 1);
  bitAccumulator = bits;
  bitsLeft = static_cast<int16_t>(bitCount);
  codeSize = static_cast<int16_t>(size);
  maxCode = static_cast<int16_t>(mask);
  nextFreeCode = static_cast<int16_t>(next);
  oldCode = static_cast<int16_t>(old);
  firstPixel = static_cast<int16_t>(first);
  outX = static_cast<int16_t>(outX + (out - start));
  pixelsUnbooked += out - start;
  if (haveCode) newCode = static_cast<int16_t>(code);
  return haveCode;
}

}  // namespace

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
  // Codes below the clear code stand for one pixel each. The clear and end codes
  // stand for none: a length that fits no row keeps them, and any string damage
  // builds on them, off the straight paths.
  std::fill_n(stringLength.begin(), clearCode, int16_t{1});
  stringLength[static_cast<size_t>(clearCode)] = stringLength[static_cast<size_t>(endCode)] = kFitsNoRow;
  bitAccumulator = 0;
  bitsLeft = 0;
  blockLength = 0;
  blockPosition = 1;
  StartOutput();
}

void DecodeRaster() {
  for (;;) {
    if (!StoreCodesStraight()) ReadCode();
    if (newCode == clearCode) {
      StartAfterClear();
    } else if (newCode != endCode && !OutputString()) {
      break;
    }
    // The first code after a clear code is tested here too.
    if (newCode == endCode || pastBottom != 0) break;
  }
  BookPixels();
}

}  // namespace gif
