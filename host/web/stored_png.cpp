#include "host/web/stored_png.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "host/files/output_file.h"
#include "host/view/shown_frame.h"

namespace host {
namespace {

std::array<uint32_t, 256> CrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

class PngBytes {
 public:
  void Chunk(std::string_view type, const std::vector<uint8_t>& data) {
    PutBe32(bytes_, static_cast<uint32_t>(data.size()));
    size_t start = bytes_.size();
    bytes_.insert(bytes_.end(), type.begin(), type.end());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    PutBe32(bytes_, Crc(start));
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  uint32_t Crc(size_t from) const {
    static const auto table = CrcTable();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes_.size(); ++i) c = table[(c ^ bytes_[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
  }
  std::vector<uint8_t> bytes_{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
};

// Bits as deflate packs them: from each byte's lowest bit up; a Huffman code
// from its first bit. Into room made beforehand: in the web build a call that
// could throw costs a trip through its runtime, so the loops make none.
class BitWriter {
 public:
  explicit BitWriter(uint8_t* room) noexcept : next_(room) {}
  void Put(uint32_t bits, int count) noexcept {
    buffer_ |= uint64_t{bits} << filled_;
    filled_ += count;
    for (; filled_ >= 8; filled_ -= 8, buffer_ >>= 8) *next_++ = static_cast<uint8_t>(buffer_);
  }
  void PutCode(uint32_t code, int length) noexcept {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i, code >>= 1) reversed = reversed << 1 | (code & 1);
    Put(reversed, length);
  }
  // Past the last byte written.
  uint8_t* Finish() noexcept {
    if (filled_ > 0) *next_++ = static_cast<uint8_t>(buffer_);
    filled_ = 0;
    return next_;
  }

 private:
  uint8_t* next_;
  uint64_t buffer_ = 0;
  int filled_ = 0;
};

// The fixed Huffman codes of deflate's literals, lengths and distances.
void PutSymbol(BitWriter& out, unsigned symbol) noexcept {
  if (symbol < 144)
    out.PutCode(0x30 + symbol, 8);
  else if (symbol < 256)
    out.PutCode(0x190 + symbol - 144, 9);
  else if (symbol < 280)
    out.PutCode(symbol - 256, 7);
  else
    out.PutCode(0xC0 + symbol - 280, 8);
}

constexpr uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                      33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

template <size_t N>
size_t BandOf(const uint16_t (&bases)[N], size_t value) noexcept {
  return static_cast<size_t>(std::upper_bound(bases, bases + N, value) - bases) - 1;
}

void PutMatch(BitWriter& out, size_t length, size_t distance) noexcept {
  size_t band = BandOf(kLengthBase, length);
  PutSymbol(out, static_cast<unsigned>(257 + band));
  out.Put(static_cast<uint32_t>(length - kLengthBase[band]), kLengthExtra[band]);
  band = BandOf(kDistanceBase, distance);
  out.PutCode(static_cast<uint32_t>(band), 5);
  out.Put(static_cast<uint32_t>(distance - kDistanceBase[band]), kDistanceExtra[band]);
}

constexpr size_t kWindow = 32768, kLongest = 258, kShortest = 3, kChain = 16;
constexpr int kHashBits = 15;

// The longest earlier copy of the bytes at `at` that deflate can name, found
// along the chain of places whose first three bytes hashed alike.
std::pair<size_t, size_t> LongestMatch(const uint8_t* raw, size_t size, size_t at, int32_t candidate,
                                       const int32_t* previous) noexcept {
  size_t best = 0, distance = 0, limit = std::min(kLongest, size - at);
  for (size_t chain = 0; candidate >= 0 && at - static_cast<size_t>(candidate) <= kWindow && chain < kChain;
       ++chain, candidate = previous[candidate]) {
    const uint8_t *from = raw + candidate, *here = raw + at;
    size_t length = 0;
    while (length < limit && from[length] == here[length]) ++length;
    if (length > best) {
      best = length;
      distance = at - static_cast<size_t>(candidate);
      if (length == limit) break;
    }
  }
  return {best, distance};
}

uint32_t Hash(const uint8_t* at) noexcept {
  uint32_t three = uint32_t{at[0]} << 16 | uint32_t{at[1]} << 8 | at[2];
  return (three * 2654435761u) >> (32 - kHashBits);
}

// One deflate block in the fixed codes: the screen's flat areas and repeated
// rows become copies, as they do in any PNG writer's.
void Deflate(const uint8_t* raw, size_t size, int32_t* head, int32_t* previous, BitWriter& out) noexcept {
  out.Put(1, 1);  // the last block
  out.Put(1, 2);  // in the fixed codes
  for (size_t at = 0; at < size;) {
    auto [length, distance] = at + kShortest <= size
                                  ? LongestMatch(raw, size, at, head[Hash(raw + at)], previous)
                                  : std::pair{size_t{0}, size_t{0}};
    size_t step = length >= kShortest ? length : 1;
    if (length >= kShortest)
      PutMatch(out, length, distance);
    else
      PutSymbol(out, raw[at]);
    for (size_t k = at; k < at + step && k + kShortest <= size; ++k) {
      uint32_t h = Hash(raw + k);
      previous[k] = head[h];
      head[h] = static_cast<int32_t>(k);
    }
    at += step;
  }
  PutSymbol(out, 256);
}

// zlib's check; 5552 bytes are the most whose sums cannot overflow before the modulo.
uint32_t Adler32(const uint8_t* bytes, size_t size) noexcept {
  uint32_t a = 1, b = 0;
  for (size_t at = 0; at < size;) {
    for (size_t end = std::min(size, at + 5552); at < end; ++at) {
      a += bytes[at];
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return b << 16 | a;
}

// A zlib stream around the deflated rows.
std::vector<uint8_t> DeflatedZlib(const std::vector<uint8_t>& raw) {
  // At worst 9 bits a byte, the block's ends, and the stream's header and check.
  std::vector<uint8_t> bytes(raw.size() / 8 * 9 + 32);
  std::vector<int32_t> head(size_t{1} << kHashBits, -1), previous(raw.size(), -1);
  bytes[0] = 0x78;
  bytes[1] = 0x01;
  BitWriter out(bytes.data() + 2);
  Deflate(raw.data(), raw.size(), head.data(), previous.data(), out);
  bytes.resize(static_cast<size_t>(out.Finish() - bytes.data()));
  PutBe32(bytes, Adler32(raw.data(), raw.size()));
  return bytes;
}

}  // namespace

bool WriteStoredPng(const machine::Frame& frame, const std::filesystem::path& file) {
  bool indexed = !frame.indices.empty();
  size_t stride = static_cast<size_t>(frame.width) * (indexed ? 1 : 3);
  const uint8_t* pixels = indexed ? frame.indices.data() : frame.rgb.data();
  std::vector<uint8_t> raw;
  raw.reserve((stride + 1) * static_cast<size_t>(frame.height));
  for (int y = 0; y < frame.height; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), pixels + y * stride, pixels + (y + 1) * stride);
  }
  std::vector<uint8_t> header;
  PutBe32(header, static_cast<uint32_t>(frame.width));
  PutBe32(header, static_cast<uint32_t>(frame.height));
  header.insert(header.end(), {8, static_cast<uint8_t>(indexed ? 3 : 2), 0, 0, 0});
  PngBytes png;
  png.Chunk("IHDR", header);
  Size perUnit = PixelsPerUnit({frame.width, frame.height});
  std::vector<uint8_t> aspect;
  PutBe32(aspect, static_cast<uint32_t>(perUnit.width));
  PutBe32(aspect, static_cast<uint32_t>(perUnit.height));
  aspect.push_back(0);  // the unit is unknown: an aspect, not a resolution
  png.Chunk("pHYs", aspect);
  if (indexed) png.Chunk("PLTE", {frame.palette.begin(), frame.palette.end()});
  png.Chunk("IDAT", DeflatedZlib(raw));
  png.Chunk("IEND", {});
  const auto& bytes = png.Bytes();
  return WriteWholeFile(
      file, [&](std::FILE* out) { return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size(); });
}

}  // namespace host
