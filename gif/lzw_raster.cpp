#include "gif/lzw_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "gif/byte_reader.h"
#include "gif/raster_output.h"
#include "platform/load_image.h"

namespace gif {

namespace {

// The tables side by side, so that one address reaches all three.
struct Dictionary {
  std::array<int16_t, kDictionarySize> prefixTable, suffixTable;
  // The number of pixels in each entry's string.
  std::array<uint16_t, kDictionarySize> stringLength;
};

struct DecoderState {
  int16_t clearCode = 0, endCode = 0, firstFreeCode = 0, nextFreeCode = 0;
  int16_t initialCodeSize = 0, codeSize = 0, initialMaxCode = 0, maxCode = 0;
  // Raster bits not yet taken, lowest first; `bitsLeft` of them count, and any above
  // those are the sub-block's next bits already, in their places.
  uint64_t bitAccumulator = 0;
  int16_t bitsLeft = 0;
  int16_t newCode = 0, oldCode = 0, firstPixel = 0;
  Dictionary dictionary{};
  // Whether the string lengths hold: an entry whose prefix is not older than itself
  // (damage after a clear code) makes later ones unreliable, and the strings then
  // go through the stack only.
  int16_t lengthsHold = 0;
};
DecoderState decoder;
platform::LoadImageEntry decoderEntry{decoder};
int16_t &clearCode = decoder.clearCode, &endCode = decoder.endCode, &firstFreeCode = decoder.firstFreeCode,
        &nextFreeCode = decoder.nextFreeCode;
int16_t &initialCodeSize = decoder.initialCodeSize, &codeSize = decoder.codeSize,
        &initialMaxCode = decoder.initialMaxCode, &maxCode = decoder.maxCode;
uint64_t& bitAccumulator = decoder.bitAccumulator;
int16_t& bitsLeft = decoder.bitsLeft;
int16_t &newCode = decoder.newCode, &oldCode = decoder.oldCode, &firstPixel = decoder.firstPixel;
Dictionary& dictionary = decoder.dictionary;
int16_t& lengthsHold = decoder.lengthsHold;

// Longer than any row (32767 columns at most), and than any chain added to it.
constexpr uint16_t kFitsNoRow = 0x8000;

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
  dictionary.prefixTable.fill(0);
  dictionary.suffixTable.fill(0);
  dictionary.stringLength.fill(0);
  oldCode = firstPixel = 0;
  lengthsHold = -1;
}

void OutputPixel(int16_t value) {
  pixelStack.back() = static_cast<uint8_t>(value);
  stackCount = 1;
  OutputStack();
}

// Makes dictionary entry `at`: the string of `prefix`, then `suffix`.
void SetEntry(size_t at, size_t prefix, int suffix) {
  dictionary.prefixTable[at] = static_cast<int16_t>(prefix);
  dictionary.suffixTable[at] = static_cast<int16_t>(suffix);
  dictionary.stringLength[at] = static_cast<uint16_t>(dictionary.stringLength[prefix] + 1);
}

// Makes entry `next`, the string of `prefix` then `suffix`, unless the dictionary
// is full; the codes widen once the last entry of their width is made.
void MakeEntry(size_t& next, int& size, size_t& mask, size_t prefix, int suffix) {
  if (next < mask) {
    SetEntry(next++, prefix, suffix);
  } else if (next < kDictionarySize) {
    SetEntry(next++, prefix, suffix);
    if (size < kWidestCode) ++size, mask = mask * 2 + 1;
  }
}

void AddEntry() {
  if (oldCode >= nextFreeCode) lengthsHold = 0;
  auto next = static_cast<size_t>(nextFreeCode), mask = static_cast<size_t>(maxCode);
  int size = codeSize;
  MakeEntry(next, size, mask, static_cast<size_t>(oldCode), firstPixel);
  nextFreeCode = static_cast<int16_t>(next);
  codeSize = static_cast<int16_t>(size);
  maxCode = static_cast<int16_t>(mask);
}

void StartAfterClear() {
  nextFreeCode = firstFreeCode;
  codeSize = initialCodeSize;
  maxCode = initialMaxCode;
  ReadCode();
  oldCode = firstPixel = newCode;
  OutputPixel(firstPixel);
}

// Writes the string of `code`, `length` pixels that hold, from `at` on, backwards
// from its last pixel, and gives its first pixel.
int WriteChain(size_t code, size_t length, uint8_t* at) {
  for (uint8_t* last = at + length - 1; last != at; --last) {
    *last = static_cast<uint8_t>(dictionary.suffixTable[code]);
    code = static_cast<size_t>(dictionary.prefixTable[code]);
  }
  *at = static_cast<uint8_t>(code);
  return static_cast<int>(code);
}

// The first pixel of the string of `code`, `length` pixels that hold.
int FirstOfChain(size_t code, size_t length) {
  for (; length > 1; --length) code = static_cast<size_t>(dictionary.prefixTable[code]);
  return static_cast<int>(code);
}

// The string through the stack, wherever its pixels land. A length that holds
// fills it straight (the clear and end codes' lengths are too long for it); any
// other walk stops at a chain longer than any dictionary holds, one that loops,
// and gives false.
bool StackString(int code, bool pending) {
  uint8_t* const top = pixelStack.data() + kDictionarySize;
  uint8_t* pushed = top;
  if (pending) *--pushed = static_cast<uint8_t>(firstPixel);
  const int first = firstFreeCode, length = dictionary.stringLength[static_cast<size_t>(code)];
  if (lengthsHold != 0 && code < nextFreeCode && length < kDictionarySize) {
    pushed -= length;
    code = WriteChain(static_cast<size_t>(code), static_cast<size_t>(length), pushed);
  } else {
    for (; code >= first; code = dictionary.prefixTable[static_cast<size_t>(code)]) {
      if (top - pushed == kDictionarySize - 1) return false;
      *--pushed = static_cast<uint8_t>(dictionary.suffixTable[static_cast<size_t>(code)]);
    }
    *--pushed = static_cast<uint8_t>(code);
  }
  firstPixel = static_cast<int16_t>(code);
  stackCount = static_cast<int16_t>(top - pushed);
  OutputStack();
  return true;
}

// Outputs the string of `newCode` and defines the next entry. False for a code
// that cannot be followed: one past the next entry, or a chain that loops.
bool OutputString() {
  if (newCode > nextFreeCode) return false;
  bool pending = newCode == nextFreeCode;
  if (!StackString(pending ? oldCode : newCode, pending)) return false;
  AddEntry();
  oldCode = newCode;
  return true;
}

// Where the straight loop stopped: before a code it has not read, at one in
// `newCode` that it leaves to the stack, or after one whose string filled the span.
enum class Stop { kCodeToRead, kCodeInHand, kSpanFilled };

// Decodes the codes whose strings land whole inside `span`: stored, or, on a span
// that is not stored, passed over by their lengths, the dictionary built alike.
// The fields it moves are kept in locals, since each byte stored could otherwise
// alias them. It stops where the sub-block in hand runs out of bits, too.
template <bool kStored>
Stop DecodeWithinSpan(RowSpan span) {
  const uint8_t* byte = reinterpret_cast<const uint8_t*>(byteBuffer.data()) + blockPosition - 1;
  const uint8_t* blockEnd = reinterpret_cast<const uint8_t*>(byteBuffer.data()) + blockLength;
  uint64_t bits = bitAccumulator;
  int bitCount = bitsLeft, size = codeSize, first = firstPixel;
  auto mask = static_cast<size_t>(maxCode), next = static_cast<size_t>(nextFreeCode),
       old = static_cast<size_t>(oldCode);
  uint8_t* out = span.at;  // null on a span that is not stored
  auto room = static_cast<size_t>(span.room);
  Stop stop = Stop::kCodeInHand;
  size_t code = 0;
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
        if (bitCount < size) {  // the code goes on in the next sub-block, read only now
          StartDataSubBlock();
          byte = reinterpret_cast<const uint8_t*>(byteBuffer.data());
          blockEnd = byte + blockLength;
          continue;
        }
      }
    }
    code = bits & mask;
    bits >>= size;
    bitCount -= size;
    if (code >= next) {
      if (code > next) break;
      // The entry about to be made, made now, as the code names it: the previous
      // string and its first pixel. It is made again below with the same values.
      SetEntry(next, old, first);
    }
    size_t length = dictionary.stringLength[code];  // the clear and end codes fit nowhere
    if (length > room) break;
    if constexpr (kStored) {
      first = WriteChain(code, length, out);
      out += length;
    } else {
      first = FirstOfChain(code, length);
    }
    MakeEntry(next, size, mask, old, first);
    old = code;
    room -= length;
    if (room == 0) {
      stop = Stop::kSpanFilled;
      break;
    }
  }
  blockPosition = static_cast<int16_t>(blockLength - (blockEnd - byte) + 1);
  bitAccumulator = bits;
  bitsLeft = static_cast<int16_t>(bitCount);
  codeSize = static_cast<int16_t>(size);
  maxCode = static_cast<int16_t>(mask);
  nextFreeCode = static_cast<int16_t>(next);
  oldCode = static_cast<int16_t>(old);
  firstPixel = static_cast<int16_t>(first);
  auto passed = static_cast<int>(static_cast<size_t>(span.room) - room);
  outX = static_cast<int16_t>(outX + passed);
  if constexpr (kStored) pixelsUnbooked += passed;
  if (stop != Stop::kCodeToRead) newCode = static_cast<int16_t>(code);
  if (stop == Stop::kSpanFilled && outX == imageRight) NextScanLine();
  return stop;
}

// The codes the straight loop can take, from the stream's next one on, while
// every entry's length holds.
Stop DecodeStraight() {
  if (lengthsHold == 0 || oldCode >= nextFreeCode) return Stop::kCodeToRead;
  RowSpan span = SpanAtOutX();
  return span.at != nullptr ? DecodeWithinSpan<true>(span) : DecodeWithinSpan<false>(span);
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
  // builds on them, off the straight path.
  std::fill_n(dictionary.stringLength.begin(), clearCode, uint16_t{1});
  dictionary.stringLength[static_cast<size_t>(clearCode)] =
      dictionary.stringLength[static_cast<size_t>(endCode)] = kFitsNoRow;
  bitAccumulator = 0;
  bitsLeft = 0;
  blockLength = 0;
  blockPosition = 1;
  StartOutput();
}

void DecodeRaster() {
  for (;;) {
    Stop stop = DecodeStraight();
    if (stop == Stop::kCodeToRead) ReadCode();
    if (stop == Stop::kSpanFilled) {
      // its string is out and its entry made
    } else if (newCode == clearCode) {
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
