/*
 * Decodes an X11 PCF bitmap font from bytes into a map from font code to glyph. The directory at
 * the front gives the format and offset of the tables, which are then opened through a
 * bounds-checked cursor. Order matters: accelerators are read before properties, which fill in
 * only an ascent or descent still at zero, and metrics come before bitmaps, which come before
 * encodings, because the later step indexes the earlier result. Malformed input ends in
 * std::runtime_error.
 */
#include "tools/fontgen/pcf.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace fontgen {
namespace {

// Table types as the directory gives them. An entry's type is compared for equality, not tested as
// a mask.
constexpr uint32_t kProperties = 1u << 0;
constexpr uint32_t kAccelerators = 1u << 1;
constexpr uint32_t kMetrics = 1u << 2;
constexpr uint32_t kBitmaps = 1u << 3;
constexpr uint32_t kEncodings = 1u << 5;
constexpr uint32_t kBdfAccelerators = 1u << 8;

// Flags within a table's format word. Byte order and bit order are independent, which is why
// ReadBitmaps handles them in two steps.
constexpr uint32_t kByteMsbFirst = 1u << 2;
constexpr uint32_t kBitMsbFirst = 1u << 3;
constexpr uint32_t kCompressedMetrics = 0x100;

struct Metric {
  int left, right, ascent, descent;
};

// Bounds-checked reads; each table carries its own byte order in its format word.
class Reader {
 public:
  Reader(const std::vector<uint8_t>& data, size_t pos) : data_(data), pos_(pos) {}

  void Need(size_t n) const {
    // The position is tested first because a table offset comes from the file and may lie past the
    // end, where the subtraction would wrap to a huge value.
    if (pos_ > data_.size() || data_.size() - pos_ < n) throw std::runtime_error("pcf: truncated");
  }
  uint8_t U8() {
    Need(1);
    return data_[pos_++];
  }
  uint32_t U32(bool msb) {
    Need(4);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      // Picks bytes most significant first in either order, so 04 00 00 00 reads as 4 when msb is
      // false and as 0x04000000 when it is true.
      const uint32_t b = data_[pos_ + static_cast<size_t>(msb ? i : 3 - i)];
      v = (v << 8) | b;
    }
    pos_ += 4;
    return v;
  }
  uint16_t U16(bool msb) {
    Need(2);
    const uint16_t v = msb ? static_cast<uint16_t>(data_[pos_] << 8 | data_[pos_ + 1])
                           : static_cast<uint16_t>(data_[pos_ + 1] << 8 | data_[pos_]);
    pos_ += 2;
    return v;
  }
  int32_t I32(bool msb) { return static_cast<int32_t>(U32(msb)); }
  int16_t I16(bool msb) { return static_cast<int16_t>(U16(msb)); }
  void Skip(size_t n) {
    Need(n);
    pos_ += n;
  }
  size_t pos() const { return pos_; }

 private:
  // Held by reference, so the byte vector must outlive the reader and keep its size.
  const std::vector<uint8_t>& data_;
  size_t pos_;
};

struct Table {
  uint32_t format = 0;
  uint32_t offset = 0;
  // Tells a table that is absent from one whose entry holds zeros.
  bool found = false;
};

// Opens a table and checks that its own format word matches the directory entry.
Reader Open(const std::vector<uint8_t>& data, const Table& t, bool* msb) {
  Reader r(data, t.offset);
  // The format word is little-endian even when it declares the rest of the table big-endian. The
  // returned reader stands just after it.
  const uint32_t format = r.U32(false);
  if (format != t.format) throw std::runtime_error("pcf: table format mismatch");
  *msb = (format & kByteMsbFirst) != 0;
  return r;
}

// A compressed metric takes 5 bytes and a full one 12. Fields that are not kept must still be
// read, or the next metric would start at the wrong byte.
Metric ReadMetric(Reader& r, bool msb, bool compressed) {
  Metric m{};
  if (compressed) {
    // Compressed values are stored with a bias of 0x80: 0x7E means -2 and 0x83 means 3.
    m.left = r.U8() - 0x80;
    m.right = r.U8() - 0x80;
    r.U8();  // advance width
    m.ascent = r.U8() - 0x80;
    m.descent = r.U8() - 0x80;
  } else {
    m.left = r.I16(msb);
    m.right = r.I16(msb);
    r.I16(msb);  // advance width
    m.ascent = r.I16(msb);
    m.descent = r.I16(msb);
    r.I16(msb);  // attributes
  }
  return m;
}

void ReadProperties(const std::vector<uint8_t>& data, const Table& t, PcfFont* font) {
  bool msb = false;
  Reader r = Open(data, t, &msb);
  const int32_t count = r.I32(msb);
  if (count < 0 || count > 10000) throw std::runtime_error("pcf: bad property count");
  struct Prop {
    uint32_t name;
    bool is_string;
    int32_t value;
  };
  // Names and string values are offsets into a pool that follows the records, so the records are
  // collected first and resolved afterwards.
  std::vector<Prop> props;
  for (int32_t i = 0; i < count; ++i) {
    Prop p{};
    p.name = r.U32(msb);
    p.is_string = r.U8() != 0;
    p.value = r.I32(msb);
    props.push_back(p);
  }
  // Records are 9 bytes long and the block is padded to a multiple of 4. With 5 records, 45 bytes
  // are followed by 3 of padding.
  if ((count & 3) != 0) r.Skip(static_cast<size_t>(4 - (count & 3)));
  const uint32_t string_size = r.U32(msb);
  r.Need(string_size);
  const size_t strings = r.pos();
  // Reads up to the NUL, or to the end of the pool if there is none. A negative value cast to
  // uint32_t becomes a large offset and is rejected here.
  auto str = [&](uint32_t off) {
    if (off >= string_size) throw std::runtime_error("pcf: bad property string");
    const auto* begin = reinterpret_cast<const char*>(data.data() + strings + off);
    const auto* end = reinterpret_cast<const char*>(data.data() + strings + string_size);
    return std::string(begin, std::find(begin, end, '\0'));
  };
  for (const Prop& p : props) {
    const std::string name = str(p.name);
    if (name == "FONT" && p.is_string) font->name = str(static_cast<uint32_t>(p.value));
    if (name == "CHARSET_REGISTRY" && p.is_string) font->registry = str(static_cast<uint32_t>(p.value));
    if (name == "CHARSET_ENCODING" && p.is_string) font->encoding = str(static_cast<uint32_t>(p.value));
    // A nonzero ascent from the accelerators stands; the property counts only while the field is
    // still 0.
    if (name == "FONT_ASCENT" && !p.is_string && font->ascent == 0) font->ascent = p.value;
    if (name == "FONT_DESCENT" && !p.is_string && font->descent == 0) font->descent = p.value;
  }
}

void ReadAccelerators(const std::vector<uint8_t>& data, const Table& t, PcfFont* font) {
  bool msb = false;
  Reader r = Open(data, t, &msb);
  r.Skip(8);  // flag bytes
  font->ascent = r.I32(msb);
  font->descent = r.I32(msb);
}

std::vector<Metric> ReadMetrics(const std::vector<uint8_t>& data, const Table& t) {
  bool msb = false;
  Reader r = Open(data, t, &msb);
  const bool compressed = (t.format & kCompressedMetrics) != 0;
  // The count shrinks with the metrics: 16 bits in a compressed table, 32 otherwise.
  const int count = compressed ? r.I16(msb) : r.I32(msb);
  if (count < 0) throw std::runtime_error("pcf: bad metrics count");
  std::vector<Metric> metrics;
  for (int i = 0; i < count; ++i) metrics.push_back(ReadMetric(r, msb, compressed));
  return metrics;
}

// Returns each glyph's rows as MSB-first bytes, whatever the file's bit and byte order.
std::vector<PcfGlyph> ReadBitmaps(const std::vector<uint8_t>& data, const Table& t,
                                  const std::vector<Metric>& metrics) {
  bool msb = false;
  Reader r = Open(data, t, &msb);
  const int32_t count = r.I32(msb);
  // Offsets and metrics are paired by index, so the two counts must agree.
  if (count < 0 || static_cast<size_t>(count) != metrics.size()) {
    throw std::runtime_error("pcf: bitmap and metrics counts differ");
  }
  std::vector<uint32_t> offsets;
  for (int32_t i = 0; i < count; ++i) offsets.push_back(r.U32(msb));
  // The table lists a data size for each of the four row paddings, and the low two format bits
  // select the one in use. A value of 2 means rows padded to 4 bytes and sizes[2].
  uint32_t sizes[4];
  for (uint32_t& s : sizes) s = r.U32(msb);
  const uint32_t pad_index = t.format & 3;
  const uint32_t size = sizes[pad_index];
  r.Need(size);
  std::vector<uint8_t> bits(data.begin() + static_cast<std::ptrdiff_t>(r.pos()),
                            data.begin() + static_cast<std::ptrdiff_t>(r.pos() + size));

  const bool bit_msb = (t.format & kBitMsbFirst) != 0;
  const size_t unit = size_t{1} << ((t.format >> 4) & 3);
  // When bit and byte order disagree, the bytes within a storage unit run against the pixels.
  // Reversing each whole unit puts them left to right; a trailing partial unit is left as it is.
  if (bit_msb != msb && unit > 1) {
    for (size_t i = 0; i + unit <= bits.size(); i += unit) {
      std::reverse(bits.begin() + static_cast<std::ptrdiff_t>(i),
                   bits.begin() + static_cast<std::ptrdiff_t>(i + unit));
    }
  }
  // Mirrors the bits in each byte so that the leftmost pixel becomes the top bit: 0x01 turns into
  // 0x80.
  if (!bit_msb) {
    for (uint8_t& b : bits) {
      uint8_t v = 0;
      for (int i = 0; i < 8; ++i) v = static_cast<uint8_t>(v | (((b >> i) & 1) << (7 - i)));
      b = v;
    }
  }

  const size_t pad = size_t{1} << pad_index;
  std::vector<PcfGlyph> glyphs;
  for (size_t i = 0; i < metrics.size(); ++i) {
    const Metric& m = metrics[i];
    PcfGlyph g;
    g.left = m.left;
    g.ascent = m.ascent;
    // A box with its edges reversed becomes empty instead of getting a negative size.
    g.width = std::max(0, m.right - m.left);
    g.height = std::max(0, m.ascent + m.descent);
    // Rounds the row up to whole padding units. With 4-byte padding, width 9 gives 40 / 32 * 4 = 4
    // bytes and width 33 gives 8.
    const size_t row_bytes = (static_cast<size_t>(g.width) + 8 * pad - 1) / (8 * pad) * pad;
    const size_t need = row_bytes * static_cast<size_t>(g.height);
    if (offsets[i] > bits.size() || bits.size() - offsets[i] < need) {
      throw std::runtime_error("pcf: glyph bitmap out of range");
    }
    g.pixels.resize(static_cast<size_t>(g.width * g.height));
    for (int y = 0; y < g.height; ++y) {
      for (int x = 0; x < g.width; ++x) {
        // Column 10 is in byte 1 of its row, shifted down by 5.
        const uint8_t byte =
            bits[offsets[i] + static_cast<size_t>(y) * row_bytes + static_cast<size_t>(x / 8)];
        g.pixels[static_cast<size_t>(y * g.width + x)] = static_cast<uint8_t>((byte >> (7 - x % 8)) & 1);
      }
    }
    glyphs.push_back(std::move(g));
  }
  return glyphs;
}

void ReadEncodings(const std::vector<uint8_t>& data, const Table& t, std::vector<PcfGlyph>& glyphs,
                   PcfFont* font) {
  bool msb = false;
  Reader r = Open(data, t, &msb);
  const int min2 = r.I16(msb);
  const int max2 = r.I16(msb);
  const int min1 = r.I16(msb);
  const int max1 = r.I16(msb);
  r.I16(msb);  // default char
  // Capping both halves at 255 keeps the combined code within 16 bits.
  if (min2 < 0 || max2 < min2 || min1 < 0 || max1 < min1 || max2 > 255 || max1 > 255) {
    throw std::runtime_error("pcf: bad encoding range");
  }
  for (int b1 = min1; b1 <= max1; ++b1) {
    for (int b2 = min2; b2 <= max2; ++b2) {
      // Indices are stored with the low byte of the code varying fastest, and an index must be
      // consumed even for a code without a glyph.
      const uint16_t index = r.U16(msb);
      if (index == 0xFFFF) continue;  // no glyph for this code
      if (index >= glyphs.size()) throw std::runtime_error("pcf: glyph index out of range");
      // The glyph is copied because several codes may share one index. Bytes 0x30 and 0x21 give
      // code 0x3021; a first byte of 0 leaves just the second.
      font->glyphs[static_cast<uint32_t>(b1 << 8 | b2)] = glyphs[index];
    }
  }
}

}  // namespace

PcfFont ParsePcf(const std::vector<uint8_t>& data) {
  Reader r(data, 0);
  // Read big-endian, the file must start with byte 01 followed by "fcp".
  if (r.U32(true) != 0x01666370) throw std::runtime_error("pcf: not a PCF file");
  const uint32_t count = r.U32(false);
  if (count > 64) throw std::runtime_error("pcf: bad table count");
  Table props, accel, metrics, bitmaps, encodings;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t type = r.U32(false);
    // Entries of other types are passed over. If a type is repeated the last entry wins, except
    // that plain accelerators never replace ones already found.
    Table t;
    t.format = r.U32(false);
    r.U32(false);  // size
    t.offset = r.U32(false);
    t.found = true;
    if (type == kProperties) props = t;
    // Prefer the BDF accelerators when both exist, as X servers do.
    if (type == kBdfAccelerators || (type == kAccelerators && !accel.found)) accel = t;
    if (type == kMetrics) metrics = t;
    if (type == kBitmaps) bitmaps = t;
    if (type == kEncodings) encodings = t;
  }
  // Accelerators and properties are optional; without them the font keeps its default ascent,
  // descent and names.
  if (!metrics.found || !bitmaps.found || !encodings.found) {
    throw std::runtime_error("pcf: missing metrics, bitmaps or encodings");
  }
  PcfFont font;
  if (accel.found) ReadAccelerators(data, accel, &font);
  if (props.found) ReadProperties(data, props, &font);
  std::vector<PcfGlyph> glyphs = ReadBitmaps(data, bitmaps, ReadMetrics(data, metrics));
  ReadEncodings(data, encodings, glyphs, &font);
  return font;
}

PcfFont ReadPcf(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");  // also reads uncompressed files
  if (f == nullptr) throw std::runtime_error("cannot open " + path);
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  int n = 0;
  while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
  // gzread returns 0 at the end and a negative number on error. The result is saved so that the
  // file is closed before either outcome is acted on.
  const bool failed = n < 0;
  gzclose(f);
  if (failed) throw std::runtime_error("cannot read " + path);
  return ParsePcf(data);
}

}  // namespace fontgen
