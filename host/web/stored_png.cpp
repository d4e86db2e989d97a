#include "host/web/stored_png.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "host/files/output_file.h"
#include "host/view/shown_frame.h"

namespace host {
namespace {

constexpr size_t kStoredBlock = 65535;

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

// A zlib stream of stored blocks around `raw`.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out{0x78, 0x01};
  for (size_t at = 0; at < raw.size() || at == 0; at += kStoredBlock) {
    size_t length = std::min(kStoredBlock, raw.size() - at);
    bool last = at + length >= raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(~length));
    out.push_back(static_cast<uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + static_cast<ptrdiff_t>(at),
               raw.begin() + static_cast<ptrdiff_t>(at + length));
    if (last) break;
  }
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBe32(out, b << 16 | a);
  return out;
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
  png.Chunk("IDAT", StoredZlib(raw));
  png.Chunk("IEND", {});
  const auto& bytes = png.Bytes();
  return WriteWholeFile(
      file, [&](std::FILE* out) { return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size(); });
}

}  // namespace host
