/*
 * Paints the land on both sides of the lake: distant ridges, treeline and cabin in FarLand, the
 * snowbank and big pines in Foreground. Each tests its layers from front to back and stops at the
 * first that covers the point, so the order of the tests decides what hides what. Shapes are
 * computed afresh from noise and hashes for each point, with no stored state, so neighbouring
 * samples agree on them.
 */
#include <cmath>

#include "tools/picture/noise.h"
#include "tools/picture/scene.h"

namespace picture {
namespace {

const Rgb kWindowLight{1.0f, 0.60f, 0.22f};
const Rgb kGreenTint{0.10f, 0.95f, 0.42f};
constexpr float kCabinLeft = 247, kCabinRight = 279;

// Screen y grows downwards, so stronger noise lifts the ridge, from 113 up to 87 at most. The
// power keeps much of it low and leaves a few tall peaks.
float FarRidge(float x) { return 113 - 26 * std::pow(Fractal(x * 0.0085f, 1.3f, 51, 4), 1.6f); }
float NearRidge(float x) { return 117 - 12 * std::pow(Fractal(x * 0.02f + 7, 2.1f, 52, 3), 1.3f); }

// A pine of tiers that droop outwards; `f` runs from 0 at the tip to 1 at the base.
bool InPine(float dx, float f, float width, int tiers, float& tier) {
  if (f < 0 || f > 1) return false;
  // A sawtooth, 0 at the top of each tier and nearly 1 at its bottom, which makes the outline
  // flare and then snap back in.
  tier = f * static_cast<float>(tiers) - std::floor(f * static_cast<float>(tiers));
  float halfWidth = width * (0.2f + 0.8f * f) * (0.45f + 0.55f * tier) + 0.25f;
  return std::fabs(dx) < halfWidth;
}

bool InTreeline(float x, float y) {
  constexpr float kSlot = 3.1f, kBase = 120;
  int slot = static_cast<int>(std::floor(x / kSlot));
  // Each slot holds one pine, but a pine can reach nearly 6 pixels from its centre, well past its
  // 3.1-pixel slot, so neighbours must be tried too.
  for (int s = slot - 3; s <= slot + 3; ++s) {
    float height = (6 + 15 * std::pow(Hash(s, 0, 61), 1.4f)) *
                   (0.45f + 0.9f * Fractal(static_cast<float>(s) * 0.12f, 0, 62, 2));
    float centre = (static_cast<float>(s) + 0.2f + 0.6f * Hash(s, 1, 61)) * kSlot;
    float tier;
    if (InPine(x - centre, (y - (kBase - height)) / height, height * 0.2f, 4, tier)) return true;
  }
  return false;
}

bool Cabin(float x, float y, Rgb& colour) {
  constexpr float kRoofY = 106, kPeakY = 97, kFloorY = 120;
  float peakX = (kCabinLeft + kCabinRight) / 2;
  // The half-width grows from 0 at the peak to 18 at the eaves, 5 beyond the walls. Testing the
  // roof before the chimney lets it hide the chimney's foot.
  bool underRoof = y >= kPeakY && y < kRoofY + 1 &&
                   std::fabs(x - peakX) < (y - kPeakY) / (kRoofY - kPeakY) * (peakX - kCabinLeft + 2);
  if (underRoof) {  // snow on the roof, bluer on its shaded side
    colour = x < peakX ? Rgb{0.34f, 0.38f, 0.52f} : Rgb{0.18f, 0.21f, 0.32f};
    return true;
  }
  if (x >= 270 && x < 273.5f && y >= 95 && y < 102) {  // the chimney
    colour = {0.03f, 0.02f, 0.02f};
    return true;
  }
  if (x < kCabinLeft + 3 || x >= kCabinRight - 3 || y < kRoofY || y >= kFloorY) return false;
  // Points on the frame bars fall through to the log colour below.
  bool window = (x >= 255 && x < 261 && y >= 109 && y < 115) || (x >= 266 && x < 271 && y >= 109 && y < 115);
  bool frame = std::fabs(x - 258) < 0.4f || std::fabs(x - 268.5f) < 0.4f || std::fabs(y - 112) < 0.4f;
  if (window && !frame) {
    colour = kWindowLight * (1.1f - 0.25f * (y - 109) / 6);
    return true;
  }
  float logs = 0.75f + 0.25f * std::sin(y * 2.2f);  // log courses
  colour = Rgb{0.045f, 0.026f, 0.016f} * logs;
  return true;
}

float Smoke(float x, float y) {
  if (y > 97 || y < 40) return 0;
  float rise = 97 - y;
  // The plume leans left and widens as it climbs: 40 pixels up, its centre is near x = 251 and its
  // spread 6.3.
  float centre = 271.5f - rise * 0.55f - 3 * std::sin(rise * 0.09f);
  float spread = 1.5f + rise * 0.12f;
  float d = (x - centre) / spread;
  float wisps = Fractal(x * 0.08f, y * 0.12f - 3, 71, 3);
  return std::exp(-d * d) * wisps * SmoothStep(57, 85, y) * 0.9f;
}

}  // namespace

// Smoke is blended in first, so the opaque layers below overwrite it and it shows only against the
// sky. A false result can therefore still leave colour changed.
bool FarLand(float x, float y, Rgb& colour) {
  float smoke = Smoke(x, y);
  colour = Mix(colour, Rgb{0.20f, 0.20f, 0.22f}, Clamp01(smoke));
  if (Cabin(x, y, colour)) return true;
  float glow = AuroraGlow(x);
  // Tested before the treeline, so the snow buries the feet of the pines, whose base is at 120.
  if (y >= 117 + 1.4f * std::sin(x * 0.07f) + Fractal(x * 0.1f, 9, 63, 2)) {
    // The far shore's snow, warmed near the cabin's windows.
    float warm = std::exp(-std::fabs(x - 263) / 14);
    colour = Rgb{0.10f, 0.12f, 0.19f} + kGreenTint * (0.03f * glow) + kWindowLight * (0.12f * warm);
    return true;
  }
  if (InTreeline(x, y)) {
    colour = Rgb{0.004f, 0.010f, 0.012f} + kGreenTint * (0.004f * glow);
    return true;
  }
  if (y >= NearRidge(x)) {
    colour = Rgb{0.012f, 0.020f, 0.042f} + kGreenTint * (0.006f * glow);
    return true;
  }
  float ridge = FarRidge(x);
  if (y >= ridge) {
    // Snow reaches 3 to 10 pixels below the crest, with a ragged edge because the noise also
    // varies with y.
    float snowLine = 3 + 7 * Fractal(x * 0.05f, y * 0.09f, 53, 3);
    float lit = SmoothStep(0.2f, 0.8f, Fractal(x * 0.03f + y * 0.05f, 0, 54, 3));
    Rgb rock{0.022f, 0.032f, 0.070f};
    Rgb snow = Mix(Rgb{0.07f, 0.09f, 0.15f}, Rgb{0.15f, 0.18f, 0.27f}, lit);
    colour = (y - ridge < snowLine ? snow : rock) + kGreenTint * (0.02f * glow);
    return true;
  }
  return false;
}

namespace {

// A big spruce: a trunk with drooping branches every few rows, longer towards
// the base, each with snow along its upper side.
struct BigPine {
  float x, top, base, width;
};

constexpr float kBranchSpacing = 3.3f;
const Rgb kNeedles{0.004f, 0.010f, 0.009f};

// How (dx, y) lies on branch `level` of the pine: 0 off it, 1 needles, 2 snow.
int OnBranch(const BigPine& pine, int level, float dx, float y) {
  // The jitter stays under one level, so roots keep their order down the trunk.
  float root = pine.top + (static_cast<float>(level) + 0.6f * Hash(level, 7, 88)) * kBranchSpacing;
  float f = (root - pine.top) / (pine.base - pine.top);
  if (f < 0 || f > 1) return 0;
  int side = dx < 0 ? 0 : 1;
  // Left and right hash separately, so the two halves of a branch differ in length.
  float length = pine.width * std::pow(f, 0.85f) * (0.75f + 0.45f * Hash(level, side, 86)) + 1.5f;
  float u = std::fabs(dx) / length;
  if (u > 1) return 0;
  // The droop grows with the square of u, flat at the trunk and steepest at the tip.
  float centre = root + u * u * length * 0.4f;
  float thickness = 1.6f + 3.4f * (1 - u) * (0.7f + 0.6f * Fractal(dx * 0.5f, y * 0.5f, 87, 2));
  float upper = centre - thickness / 2;
  if (y < upper || y > centre + thickness / 2) return 0;
  float clumps = Fractal(dx * 0.3f + pine.x, y * 0.3f, 82, 3);
  // Snow lies only where the clump noise passes 0.45, in a layer that thins to half towards the
  // tip.
  bool snow = clumps > 0.45f && y < upper + (0.5f + 2.4f * (clumps - 0.45f)) * (1 - 0.5f * u);
  return snow ? 2 : 1;
}

bool DrawBigPine(const BigPine& pine, float x, float y, Rgb& colour) {
  if (y < pine.top - 2 || y > pine.base) return false;
  float dx = x - pine.x;
  // A tip can droop about 12 pixels below its root, so branches rooted several levels above this
  // row may still cross it. Going downwards, the first hit wins, and upper branches cover lower
  // ones.
  int first = static_cast<int>(std::floor((y - pine.top) / kBranchSpacing)) - 6;
  for (int level = std::max(first, 0); level <= first + 7; ++level) {
    int on = OnBranch(pine, level, dx, y);
    if (on == 0) continue;
    float moonSide = dx > 0 ? 1.0f : 0.6f;
    colour = on == 2 ? Rgb{0.34f, 0.40f, 0.58f} * moonSide : kNeedles;
    return true;
  }
  // Reached only where no branch covers the point, so the trunk shows through the gaps.
  bool trunk = std::fabs(dx) < 0.7f + 0.012f * (y - pine.top) && y > pine.top;
  bool tip = std::fabs(dx) < 0.6f && y >= pine.top - 2;
  if (trunk || tip) colour = kNeedles;
  return trunk || tip;
}

}  // namespace

bool Foreground(float x, float y, Rgb& colour) {
  static constexpr BigPine kPines[] = {{21, 14, 190, 24}, {53, 56, 188, 15}, {311, 62, 192, 17}};
  for (const BigPine& pine : kPines)
    if (DrawBigPine(pine, x, y, colour)) return true;
  // The two exponentials raise the bank at the picture's sides, by 16 pixels at the left edge and
  // 9 at the right.
  float bank = 181 + 4 * std::sin(x * 0.035f + 1) + 7 * (Fractal(x * 0.018f, 4, 83, 3) - 0.5f) -
               16 * std::exp(-x / 45) - 9 * std::exp(-(320 - x) / 30);
  if (y < bank) return false;
  float depth = y - bank;
  float rim = std::exp(-depth / 2.5f);
  float drift = Fractal(x * 0.03f, y * 0.09f, 84, 4);
  Rgb shade = Mix(Rgb{0.10f, 0.13f, 0.24f}, Rgb{0.30f, 0.36f, 0.54f}, SmoothStep(0.3f, 0.75f, drift));
  colour = shade + Rgb{0.30f, 0.32f, 0.40f} * rim;
  // Hashing whole pixel coordinates gives all samples within a pixel the same answer, so about
  // 1.2% of pixels sparkle fully instead of being averaged away.
  if (Hash(static_cast<int>(x), static_cast<int>(y), 85) < 0.012f) colour = colour + Rgb{0.5f, 0.55f, 0.6f};
  return true;
}

}  // namespace picture
