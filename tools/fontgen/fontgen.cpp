// Builds the code page 437 glyph tables (8x8 and 8x16) as a C++ source file.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/fontgen/pcf.h"

namespace fontgen {
namespace {

using Glyph8 = std::array<uint8_t, 8>;
using Glyph16 = std::array<uint8_t, 16>;

// Unicode code point shown for each code page 437 code; 00h is the blank cell.
constexpr std::array<uint16_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Shades and half blocks are drawn, so they tile exactly and split at the cell middle.
template <size_t H>
std::optional<std::array<uint8_t, H>> Drawn(int code) {
  std::array<uint8_t, H> g{};
  for (size_t r = 0; r < H; ++r) {
    const bool odd = (r % 2) != 0;
    switch (code) {
      case 0xB0: g[r] = odd ? 0x22 : 0x88; break;
      case 0xB1: g[r] = odd ? 0x55 : 0xAA; break;
      case 0xB2: g[r] = odd ? 0xDD : 0x77; break;
      case 0xDB: g[r] = 0xFF; break;
      case 0xDC: g[r] = r >= H / 2 ? 0xFF : 0x00; break;
      case 0xDD: g[r] = 0xF0; break;
      case 0xDE: g[r] = 0x0F; break;
      case 0xDF: g[r] = r < H / 2 ? 0xFF : 0x00; break;
      default: return std::nullopt;
    }
  }
  return g;
}

std::map<uint32_t, Glyph16> ReadUnifont(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::map<uint32_t, Glyph16> glyphs;
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const uint32_t cp = static_cast<uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
    const std::string hex = line.substr(colon + 1);
    // 32 digits are 8 wide; 64 are 16 wide and get their column pairs ORed.
    const size_t digits = hex.size() / 16;
    if (hex.size() != 32 && hex.size() != 64) continue;
    Glyph16 g{};
    for (size_t r = 0; r < 16; ++r) {
      const unsigned long row = std::stoul(hex.substr(r * digits, digits), nullptr, 16);
      if (digits == 2) {
        g[r] = static_cast<uint8_t>(row);
      } else {
        uint8_t v = 0;
        for (int c = 0; c < 8; ++c) {
          if (((row >> (14 - 2 * c)) & 3) != 0) v = static_cast<uint8_t>(v | (0x80 >> c));
        }
        g[r] = v;
      }
    }
    glyphs[cp] = g;
  }
  return glyphs;
}

// Font code of a Unicode code point in the PCF face, if its charset maps it one to one.
std::optional<uint32_t> PcfCode(const PcfFont& font, uint32_t cp) {
  if (font.registry == "ISO10646") return cp;
  // 00h-1Fh of these faces hold line graphics, not controls.
  if (font.registry == "ISO8859" && font.encoding == "1") {
    if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) return cp;
    return std::nullopt;
  }
  if (font.registry == "ISO646.1991" && font.encoding == "IRV") {
    if (cp >= 0x20 && cp <= 0x7E) return cp;
    return std::nullopt;
  }
  throw std::runtime_error("8x8 face has unsupported charset " + font.registry + "-" + font.encoding);
}

std::optional<Glyph8> FromPcf(const PcfFont& font, uint32_t cp) {
  const std::optional<uint32_t> code = PcfCode(font, cp);
  if (!code) return std::nullopt;
  const auto it = font.glyphs.find(*code);
  if (it == font.glyphs.end()) return std::nullopt;
  const PcfGlyph& g = it->second;
  Glyph8 out{};
  const int top = font.ascent - g.ascent;
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      if (!g.At(x, y)) continue;
      const int cx = g.left + x;
      const int cy = top + y;
      if (cx < 0 || cx > 7 || cy < 0 || cy > 7) {
        throw std::runtime_error("8x8 face glyph does not fit the cell");
      }
      out[static_cast<size_t>(cy)] = static_cast<uint8_t>(out[static_cast<size_t>(cy)] | (0x80 >> cx));
    }
  }
  return out;
}

// Unifont's box lines sit on rows 6-8; those keep a row each so double lines stay apart, and the
// outer rows are ORed so lines still reach the top and bottom edges.
Glyph8 HalveBox(const Glyph16& g) {
  constexpr std::array<std::array<int, 2>, 8> kRows = {
      {{0, 2}, {3, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 11}, {12, 13}, {14, 15}}};
  Glyph8 out{};
  for (size_t i = 0; i < 8; ++i) {
    for (int r = kRows[i][0]; r <= kRows[i][1]; ++r) {
      out[i] = static_cast<uint8_t>(out[i] | g[static_cast<size_t>(r)]);
    }
  }
  return out;
}

// Vertical frame of the 8x8 face measured on 'H': baseline row and cap height in both.
struct Frame {
  int base16, base8;
  double scale;
};

std::pair<int, int> InkRows(const uint8_t* rows, int n) {
  int top = -1, bottom = -1;
  for (int r = 0; r < n; ++r) {
    if (rows[r] == 0) continue;
    if (top < 0) top = r;
    bottom = r;
  }
  return {top, bottom};
}

struct Partition {
  std::vector<uint8_t> rows;  // one ORed row per group
  int cost = 0;               // pixels the ORs add to their source rows
  int asymmetry = 0;          // group boundaries without a mirror image
};

// Best split of rows into k runs of adjacent rows, each ORed into one row. Glyphs have at
// most 16 rows, so trying every split (at most 6435) is cheap and finds the exact optimum.
Partition BestPartition(const std::vector<uint8_t>& rows, size_t k) {
  const size_t n = rows.size();
  Partition best;
  best.cost = 1 << 30;
  std::vector<size_t> cut(k);  // cut[j]: first row of group j
  auto visit = [&](auto&& self, size_t j, size_t from) -> void {
    if (j == k) {
      Partition p;
      std::vector<bool> boundary(n + 1, false);
      for (size_t g = 0; g < k; ++g) {
        const size_t end = g + 1 < k ? cut[g + 1] : n;
        uint8_t merged = 0;
        for (size_t r = cut[g]; r < end; ++r) merged = static_cast<uint8_t>(merged | rows[r]);
        for (size_t r = cut[g]; r < end; ++r) {
          p.cost += std::popcount(static_cast<unsigned>(merged ^ rows[r]));
        }
        p.rows.push_back(merged);
        boundary[end] = true;
      }
      for (size_t r = 1; r < n; ++r) p.asymmetry += boundary[r] != boundary[n - r];
      if (p.cost < best.cost || (p.cost == best.cost && p.asymmetry < best.asymmetry)) {
        best = std::move(p);
      }
      return;
    }
    // Group j starts at `from`; leave at least one row for each later group.
    const size_t last = j == 0 ? 0 : n - (k - j);
    for (size_t start = from; start <= last; ++start) {
      cut[j] = start;
      self(self, j + 1, start + 1);
    }
  };
  visit(visit, 0, 0);
  return best;
}

// Maps the ink box into the 8x8 frame and ORs runs of rows together until it fits. A glyph
// whose merges would smear strokes (over 2 pixels per removed row, as the three bars of
// U+2261 would) keeps more rows, up to the cell height, and is centred on its slot.
Glyph8 HalveGlyph(const Glyph16& g, const Frame& f) {
  const auto [top, bottom] = InkRows(g.data(), 16);
  Glyph8 out{};
  if (top < 0) return out;
  auto map = [&](int r) {
    return std::clamp(static_cast<int>(std::lround(f.base8 - (f.base16 - r) * f.scale)), 0, 7);
  };
  const int top8 = top == 0 ? 0 : map(top);
  const int bottom8 = bottom == 15 ? 7 : map(bottom);
  const std::vector<uint8_t> rows(g.begin() + top, g.begin() + bottom + 1);
  const size_t slot = static_cast<size_t>(bottom8 - top8 + 1);
  const size_t most = std::min<size_t>(rows.size(), 8);
  Partition p;
  for (size_t k = std::min(slot, most); k <= most; ++k) {
    p = BestPartition(rows, k);
    if (p.cost <= 2 * static_cast<int>(rows.size() - k)) break;
  }
  const int size = static_cast<int>(p.rows.size());
  const int start = std::clamp(top8 + (static_cast<int>(slot) - size) / 2, 0, 8 - size);
  for (size_t i = 0; i < p.rows.size(); ++i) out[static_cast<size_t>(start) + i] = p.rows[i];
  return out;
}

Frame MeasureFrame(const std::map<uint32_t, Glyph16>& unifont, const PcfFont& face) {
  const std::optional<Glyph8> h8 = FromPcf(face, 'H');
  const auto h16 = unifont.find('H');
  if (!h8 || h16 == unifont.end()) throw std::runtime_error("no 'H' to measure the faces");
  const auto [t8, b8] = InkRows(h8->data(), 8);
  const auto [t16, b16] = InkRows(h16->second.data(), 16);
  if (t8 < 0 || t16 < 0) throw std::runtime_error("'H' is blank");
  return {b16, b8, static_cast<double>(b8 - t8 + 1) / (b16 - t16 + 1)};
}

struct Tables {
  std::array<Glyph8, 256> small{};
  std::array<Glyph16, 256> tall{};
  std::array<std::string, 256> small_from, tall_from;
};

Tables Build(const std::map<uint32_t, Glyph16>& unifont, const PcfFont& face, const std::string& face_label) {
  const Frame frame = MeasureFrame(unifont, face);
  Tables t;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<size_t>(code);
    const uint32_t cp = kCp437[c];
    if (code == 0) {
      t.small_from[c] = t.tall_from[c] = "blank";
      continue;
    }
    if (auto d16 = Drawn<16>(code)) {
      t.tall[c] = *d16;
      t.small[c] = *Drawn<8>(code);
      t.small_from[c] = t.tall_from[c] = "drawn";
      continue;
    }
    const auto u = unifont.find(cp);
    if (u == unifont.end()) {
      char msg[64];
      std::snprintf(msg, sizeof msg, "Unifont has no U+%04X", static_cast<unsigned>(cp));
      throw std::runtime_error(msg);
    }
    t.tall[c] = u->second;
    t.tall_from[c] = "unifont";
    if (auto g = FromPcf(face, cp)) {
      t.small[c] = *g;
      t.small_from[c] = face_label;
    } else if (cp >= 0x2500 && cp <= 0x257F) {
      t.small[c] = HalveBox(u->second);
      t.small_from[c] = "unifont, box rows";
    } else {
      t.small[c] = HalveGlyph(u->second, frame);
      t.small_from[c] = "unifont, halved";
    }
  }
  return t;
}

template <size_t H>
void WriteTable(std::ostream& out, const char* type, const char* name,
                const std::array<std::array<uint8_t, H>, 256>& table,
                const std::array<std::string, 256>& from) {
  out << "const std::array<" << type << ", 256> " << name << " = {{\n";
  for (size_t c = 0; c < 256; ++c) {
    out << "    {{";
    for (size_t r = 0; r < H; ++r) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "%s0x%02X", r == 0 ? "" : ", ", table[c][r]);
      out << byte;
    }
    char note[64];
    std::snprintf(note, sizeof note, "}},  // %02zX U+%04X ", c, static_cast<unsigned>(kCp437[c]));
    out << note << from[c] << "\n";
  }
  out << "}};\n";
}

struct Options {
  std::string unifont = "/usr/share/unifont/unifont.hex";
  std::string pcf = "/usr/share/fonts/X11/misc/clR8x8.pcf.gz";
  std::string unifont_package = "unifont";
  std::string pcf_package = "xfonts-base";
  std::string out;
};

void Write(const Options& o, const std::string& face_name, const Tables& t) {
  std::ostringstream s;
  s << "// Generated by tools/fontgen/make-font; do not edit. Regenerate with tools/fontgen/make-font,\n"
       "// which runs:\n"
       "//   fontgen --unifont "
    << o.unifont
    << "\n"
       "//     --pcf "
    << o.pcf
    << "\n"
       "//     --out "
    << o.out
    << "\n"
       "// Sources (licences in NOTICE):\n"
       "//   8x16: GNU Unifont, "
    << o.unifont << " (Debian package " << o.unifont_package
    << ")\n"
       "//   8x8:  "
    << face_name
    << ",\n"
       "//         "
    << o.pcf << " (Debian package " << o.pcf_package
    << ");\n"
       "//         codes that face lacks are the Unifont glyph reduced to 8 rows.\n"
       "//   B0h-B2h and DBh-DFh are drawn by the generator in both sizes.\n"
       "// One glyph per line, rows top to bottom, bit 7 leftmost; then code, code point, source.\n"
       "#include \"platform/machine/font.h\"\n\n"
       "namespace machine {\n\n"
       "// clang-format off\n";
  WriteTable(s, "Glyph8x8", "kFont8x8", t.small, t.small_from);
  s << "\n";
  WriteTable(s, "Glyph8x16", "kFont8x16", t.tall, t.tall_from);
  s << "// clang-format on\n\n}  // namespace machine\n";
  std::ofstream out(o.out, std::ios::binary);
  out << s.str();
  if (!out.flush()) throw std::runtime_error("cannot write " + o.out);
}

int Main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) {
      std::cerr << "fontgen: " << a << " needs a value\n";
      return 2;
    }
    const std::string v = argv[++i];
    if (a == "--unifont")
      o.unifont = v;
    else if (a == "--pcf")
      o.pcf = v;
    else if (a == "--unifont-package")
      o.unifont_package = v;
    else if (a == "--pcf-package")
      o.pcf_package = v;
    else if (a == "--out")
      o.out = v;
    else {
      std::cerr << "fontgen: unknown option " << a << "\n";
      return 2;
    }
  }
  if (o.out.empty()) {
    std::cerr << "usage: fontgen --out FILE [--unifont HEX] [--pcf PCF[.gz]]\n"
                 "               [--unifont-package TEXT] [--pcf-package TEXT]\n";
    return 2;
  }
  try {
    const auto unifont = ReadUnifont(o.unifont);
    const PcfFont face = ReadPcf(o.pcf);
    if (face.ascent + face.descent != 8) throw std::runtime_error("8x8 face is not 8 rows tall");
    // The face's file name, less directory and extensions, labels its glyphs.
    std::string label = o.pcf.substr(o.pcf.find_last_of('/') + 1);
    label = label.substr(0, label.find('.'));
    Write(o, face.name, Build(unifont, face, label));
  } catch (const std::exception& e) {
    std::cerr << "fontgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace fontgen

int main(int argc, char** argv) { return fontgen::Main(argc, argv); }
