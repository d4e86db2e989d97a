#include "host/view/crt_scaler.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace host {
namespace {

// Linear light in 15 bits: a scanline's peak may reach twice that in a uint16_t.
constexpr int kFullLight = 32767;
constexpr double kSqrtTwoPi = 2.5066282746310002;
// The spot's height, in scanlines (its standard deviation): from a dark line to
// a white one, and the fixed spot of the simpler form. A white line still leaves
// a gap of under half its peak.
constexpr double kDarkSpot = 0.15, kBrightSpot = 0.25, kFixedSpot = 0.25;
// The monitor's rise time, in dots of the 640-dot modes.
constexpr double kRiseDots = 0.35;
// The aperture grille's weights in 1/256, a stripe of each colour a device
// pixel wide; their mean is 1, so that the mask keeps the light.
constexpr uint32_t kStripeOn = 332, kStripeOff = 218;
constexpr int kAreaSamples = 4;

// The tables are made with + - * / and square roots only, which every build
// rounds alike, so that the native and web builds agree to the byte.
double Exp(double x) {
  double y = x / 1024;
  double r = 1 + y * (1 + y / 2 * (1 + y / 3 * (1 + y / 4 * (1 + y / 5))));
  for (int i = 0; i < 10; ++i) r *= r;
  return r;
}

// t^2.25 as t^2 * t^(1/4).
double Power(double t) { return t * t * std::sqrt(std::sqrt(t)); }

struct Light {
  std::array<uint16_t, 256> linear{};
  std::array<uint8_t, kFullLight + 1> level{};  // the nearest level to each light

  Light() {
    for (int c = 0; c < 256; ++c)
      linear[c] = static_cast<uint16_t>(std::floor(Power(c / 255.0) * kFullLight + 0.5));
    int c = 0;
    for (int l = 0; l <= kFullLight; ++l) {
      while (c < 255 && Power((c + 0.5) / 255.0) * kFullLight < l) ++c;
      level[static_cast<size_t>(l)] = static_cast<uint8_t>(c);
    }
  }
};

const Light& Lights() {
  static const Light light;
  return light;
}

uint32_t Channel(uint32_t pixel, int shift) { return pixel >> shift & 0xFF; }

}  // namespace

int ScanlinesOf(Size native) { return native.height <= 240 ? 2 * native.height : native.height; }

CrtForm CrtFormFor(Size native, Size picture) {
  int lines = ScanlinesOf(native);
  if (lines <= 0) return CrtForm::kNone;
  if (picture.height >= 4 * lines) return CrtForm::kFull;
  if (picture.height >= 2 * lines) return CrtForm::kScanlines;
  return CrtForm::kNone;
}

void CrtScaler::Resize(Size native, Size picture) {
  if (native == native_ && picture == picture_) return;
  native_ = native;
  picture_ = picture;
  form_ = CrtFormFor(native, picture);
  MakeTaps();
  MakeLines();
  MakeBeam();
  scaledRows_.assign(static_cast<size_t>(native.height) * picture.width, 0);
  black_.assign(static_cast<size_t>(picture.width), 0);
}

// A dot's edge rises over kRiseDots: each output pixel takes the native pixel
// under it, and the next one only within that rise.
void CrtScaler::MakeTaps() {
  int width = native_.width;
  double rise = kRiseDots * width / 640.0;
  across_.resize(static_cast<size_t>(picture_.width));
  for (int x = 0; x < picture_.width; ++x) {
    double at = (x + 0.5) * width / picture_.width - 0.5;
    double below = std::floor(at);
    double weight = std::clamp((at - below - 0.5) / rise + 0.5, 0.0, 1.0);
    int first = std::clamp(static_cast<int>(below), 0, width - 1), second = std::min(first + 1, width - 1);
    auto w = static_cast<uint32_t>(std::floor(weight * 256 + 0.5));
    if (w == 256) first = second;
    across_[static_cast<size_t>(x)] = {first, second, w == 256 || first == second ? 0 : w};
  }
}

void CrtScaler::MakeLines() {
  int lines = ScanlinesOf(native_), height = picture_.height;
  auto rowOf = [&](int64_t line) {
    return line < 0 || line >= lines ? -1 : static_cast<int>(line * native_.height / lines);
  };
  down_.resize(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    // The row's centre in scanlines, times 2 x height: (y + 1/2) x lines / height - 1/2.
    int64_t at = (2 * int64_t{y} + 1) * lines - height, span = 2 * int64_t{height};
    int64_t upper = at >= 0 ? at / span : -((-at + span - 1) / span);
    int64_t phase = ((at - upper * span) * kPhases + height) / span;
    if (phase == kPhases) ++upper, phase = 0;
    down_[static_cast<size_t>(y)] = {rowOf(upper), rowOf(upper + 1), static_cast<int>(phase)};
  }
}

// Each scanline's light at an output row: its spot, a gaussian of area one
// scanline, averaged over the row's height, times the channel's light.
void CrtScaler::MakeBeam() {
  const Light& light = Lights();
  double rowHeight = static_cast<double>(ScanlinesOf(native_)) / picture_.height;
  beam_.resize(kPhases);
  both_.resize(kPhases);
  for (int phase = 0; phase < kPhases; ++phase) {
    double offset = static_cast<double>(phase) / kPhases;
    for (int c = 0; c < 256; ++c) {
      double l = light.linear[c] / static_cast<double>(kFullLight);
      double spot = form_ == CrtForm::kFull ? kDarkSpot + (kBrightSpot - kDarkSpot) * l : kFixedSpot;
      for (int side = 0; side < 2; ++side) {
        double sum = 0;
        for (int i = 0; i < kAreaSamples; ++i) {
          double d = (side == 0 ? offset : 1 - offset) + ((i + 0.5) / kAreaSamples - 0.5) * rowHeight;
          sum += Exp(-d * d / (2 * spot * spot));
        }
        double value = l * sum / kAreaSamples / (spot * kSqrtTwoPi) * kFullLight;
        beam_[phase][side][c] = static_cast<uint16_t>(std::min(65535.0, std::floor(value + 0.5)));
      }
      int both = std::min(kFullLight, beam_[phase][0][c] + beam_[phase][1][c]);
      both_[phase][c] = light.level[static_cast<size_t>(both)];
    }
  }
}

RowSpan CrtScaler::Reach(RowSpan changed) const {
  return RowsReached(changed, picture_.height, [this](int y) {
    const Line& line = down_[static_cast<size_t>(y)];
    return std::pair{line.upper, line.lower};
  });
}

void CrtScaler::ScaleAcross(std::span<const uint32_t> native, int row) {
  const Light& light = Lights();
  const uint32_t* in = native.data() + static_cast<size_t>(row) * native_.width;
  uint32_t* out = scaledRows_.data() + static_cast<size_t>(row) * picture_.width;
  for (const Tap& tap : across_) {
    uint32_t a = in[tap.first];
    if (tap.weight == 0) {
      *out++ = a;
      continue;
    }
    uint32_t b = in[tap.second], pixel = 0;
    for (int shift : {16, 8, 0}) {
      uint32_t mixed = (light.linear[Channel(a, shift)] * (256 - tap.weight) +
                        light.linear[Channel(b, shift)] * tap.weight + 128) >>
                       8;
      pixel |= static_cast<uint32_t>(light.level[mixed]) << shift;
    }
    *out++ = pixel;
  }
}

const uint32_t* CrtScaler::RowOf(int row) const {
  return row < 0 ? black_.data() : scaledRows_.data() + static_cast<size_t>(row) * picture_.width;
}

void CrtScaler::Blend(const Line& line, uint32_t* out) const {
  const uint32_t *upper = RowOf(line.upper), *lower = RowOf(line.lower);
  const auto& level = Lights().level;
  const auto& beam = beam_[static_cast<size_t>(line.phase)];
  const auto& both = both_[static_cast<size_t>(line.phase)];
  bool masked = form_ == CrtForm::kFull;
  // Without the grille, a run of one pair of colours, as each native pixel
  // gives across, is worked out once.
  uint32_t lastA = ~0u, lastB = ~0u, last = 0;
  for (int x = 0; x < picture_.width; ++x) {
    uint32_t a = upper[x], b = lower[x], pixel = 0;
    if (!masked && a == lastA && b == lastB) {
      out[x] = last;
      continue;
    }
    lastA = a, lastB = b;
    // One colour in both scanlines, as in most of a picture: one look-up a channel.
    if (a == b && !masked) {
      out[x] = static_cast<uint32_t>(both[a >> 16 & 0xFF]) << 16 |
               static_cast<uint32_t>(both[a >> 8 & 0xFF]) << 8 | both[a & 0xFF];
      last = out[x];
      continue;
    }
    for (int channel = 0; channel < 3; ++channel) {
      int shift = 16 - 8 * channel;
      uint32_t sum = beam[0][Channel(a, shift)] + beam[1][Channel(b, shift)];
      if (masked) sum = sum * (x % 3 == channel ? kStripeOn : kStripeOff) >> 8;
      pixel |= static_cast<uint32_t>(level[std::min<uint32_t>(sum, kFullLight)]) << shift;
    }
    out[x] = last = pixel;
  }
}

void CrtScaler::Scale(std::span<const uint32_t> native, RowSpan changed, uint32_t* out, size_t pitch) {
  RowSpan reach = Reach(changed);
  for (int row = std::max(changed.first, 0); row < std::min(changed.end, native_.height); ++row)
    ScaleAcross(native, row);
  for (int y = reach.first; y < reach.end; ++y, out += pitch) Blend(down_[static_cast<size_t>(y)], out);
}

}  // namespace host
