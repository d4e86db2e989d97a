/*
 * Turns palette indices into GIF LZW codes and packs codes into bytes. EncodeCodes grows the
 * longest string that the Dictionary knows, hands its code to the CodeWriter when the next pixel
 * breaks it, and enters the longer string. The writer keeps its own count of the decoder's entries
 * to choose widths, so a clear must always reset both the writer and the dictionary.
 */
#include "tools/gifenc/lzw_encoder.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace gifenc {
namespace {

constexpr int kDictionarySize = 4096;
constexpr int kWidestCode = 12;

// Writes codes at the width that the decoder will be reading, which trails the
// encoder's own dictionary by one entry.
class CodeWriter {
 public:
  explicit CodeWriter(int minimumCodeSize)
      : clear_(1 << minimumCodeSize), initialWidth_(minimumCodeSize + 1), width_(initialWidth_) {}

  // The clear code itself still goes out at the old width, which the decoder is using when it
  // reads it; only then does the width fall back.
  void Clear() {
    Put(clear_);
    width_ = initialWidth_;
    decoderNext_ = clear_ + 2;
    firstAfterClear_ = true;
  }
  void Data(int code) {
    Put(code);
    // The first code after a clear has no string before it to extend, so the decoder adds no entry
    // for it.
    if (firstAfterClear_) {
      firstAfterClear_ = false;
    } else if (decoderNext_ < kDictionarySize) {
      ++decoderNext_;
      // With a minimum size of 8, decoderNext_ starts at 258 and reaches 512 after the 255th data
      // code, so the 256th is the first written with 10 bits. At 12 bits the width stays.
      if (decoderNext_ > (1 << width_) - 1 && width_ < kWidestCode) ++width_;
    }
  }
  void End() { Put(clear_ + 1); }
  std::vector<Code> Take() { return std::move(codes_); }

 private:
  void Put(int code) { codes_.push_back({static_cast<uint16_t>(code), static_cast<uint8_t>(width_)}); }

  int clear_, initialWidth_, width_;
  int decoderNext_ = 0;
  bool firstAfterClear_ = false;
  std::vector<Code> codes_;
};

// Maps a known string plus one pixel to the code of the longer string. Single pixels are their own
// codes and are not stored; new codes start after the clear and end codes.
class Dictionary {
 public:
  explicit Dictionary(int minimumCodeSize) : first_((1 << minimumCodeSize) + 2) { Reset(); }
  void Reset() {
    entries_.clear();
    next_ = first_;
  }
  int Find(int prefix, uint8_t pixel) const {
    auto found = entries_.find(Key(prefix, pixel));
    return found == entries_.end() ? -1 : found->second;
  }
  void Add(int prefix, uint8_t pixel) {
    if (!Full()) entries_[Key(prefix, pixel)] = next_++;
  }
  bool Full() const { return next_ == kDictionarySize; }

 private:
  // A prefix is below 4096 and so takes 12 bits, leaving the low 8 for the pixel: prefix 258 and
  // pixel 3 give 66051, and no two pairs collide.
  static uint32_t Key(int prefix, uint8_t pixel) { return static_cast<uint32_t>(prefix) << 8 | pixel; }
  int first_, next_ = 0;
  std::unordered_map<uint32_t, int> entries_;
};

}  // namespace

std::vector<Code> EncodeCodes(std::span<const uint8_t> pixels, const LzwOptions& options) {
  int n = options.minimumCodeSize;
  if (n < 2 || n > 8) throw std::invalid_argument("the minimum code size must be 2 to 8");
  if (std::ranges::any_of(pixels, [n](uint8_t p) { return p >> n != 0; }))
    throw std::invalid_argument("a pixel value does not fit the minimum code size");
  CodeWriter writer(n);
  Dictionary dictionary(n);
  writer.Clear();
  if (!pixels.empty()) {
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
      uint8_t pixel = pixels[i];
      // The string in hand ends before pixel i, which starts the next one. Position 0 has no
      // effect, as the loop begins at 1 and a clear code already opens the stream.
      if (std::ranges::find(options.clearAt, i) != options.clearAt.end()) {
        writer.Data(prefix);
        writer.Clear();
        dictionary.Reset();
        prefix = pixel;
        continue;
      }
      if (int longer = dictionary.Find(prefix, pixel); longer >= 0) {
        prefix = longer;
        continue;
      }
      // Pixels 1 1 1 at minimum size 2 give 4 (clear), 1, 6, 5 (end): the second pixel sends 1 and
      // enters "1 1" as 6, which the third pixel then finds.
      writer.Data(prefix);
      dictionary.Add(prefix, pixel);
      if (dictionary.Full() && options.clearWhenFull) {
        writer.Clear();
        dictionary.Reset();
      }
      prefix = pixel;
    }
    // The loop writes a string only when a later pixel ends it, so the last one is still in hand
    // here.
    writer.Data(prefix);
  }
  writer.End();
  return writer.Take();
}

std::string PackCodes(std::span<const Code> codes) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const Code& code : codes) {
    if (code.width < 1 || code.width > kWidestCode)
      throw std::invalid_argument("codes are 1 to 12 bits wide");
    // At most 7 bits wait from the code before, so 19 bits at most are held. The 3-bit codes 4, 1,
    // 6, 5 become the bytes 0x8C 0x0B, the last filled up with zero bits.
    bits |= (code.value & ((1u << code.width) - 1)) << count;
    count += code.width;
    for (; count >= 8; count -= 8, bits >>= 8) out += static_cast<char>(bits & 0xFF);
  }
  if (count > 0) out += static_cast<char>(bits & 0xFF);
  return out;
}

}  // namespace gifenc
