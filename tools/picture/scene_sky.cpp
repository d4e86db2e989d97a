/*
 * Builds the night sky by adding light: a vertical gradient, stars, a haze and two aurora
 * curtains, then the moon's halo. The moon's disc is the exception and replaces everything behind
 * it. MainCurtain is shared by SkyColour and AuroraGlow, so the glow cast on the land follows the
 * bright rays seen above it.
 */
#include <cmath>

#include "tools/picture/noise.h"
#include "tools/picture/scene.h"

namespace picture {
namespace {

constexpr float kMoonX = 266, kMoonY = 30, kMoonRadius = 10;
const Rgb kAuroraGreen{0.10f, 0.95f, 0.42f};
const Rgb kAuroraViolet{0.50f, 0.12f, 0.80f};

Rgb Gradient(float y) {
  float t = Clamp01(y / kShoreY);
  Rgb top{0.004f, 0.006f, 0.035f}, middle{0.012f, 0.028f, 0.10f}, horizon{0.05f, 0.10f, 0.16f};
  return t < 0.6f ? Mix(top, middle, t / 0.6f) : Mix(middle, horizon, (t - 0.6f) / 0.4f);
}

Rgb Stars(float x, float y) {
  constexpr float kCell = 5;
  Rgb light;
  int cellX = static_cast<int>(std::floor(x / kCell)), cellY = static_cast<int>(std::floor(y / kCell));
  // A star may sit at the edge of its cell and shine across it, so the eight neighbours count too.
  // About a quarter of the cells hold a star, and separate seeds keep its position, brightness and
  // warmth independent.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int cx = cellX + dx, cy = cellY + dy;
      if (Hash(cx, cy, 11) > 0.26f) continue;
      float sx = (static_cast<float>(cx) + Hash(cx, cy, 12)) * kCell;
      float sy = (static_cast<float>(cy) + Hash(cx, cy, 13)) * kCell;
      // The fifth power makes bright stars rare: a hash of 0.5 gives about 0.1, and passing 1.0
      // for spikes takes about 0.87.
      float brightness = std::pow(Hash(cx, cy, 14), 5.0f) * 1.9f + 0.04f;
      float d2 = (x - sx) * (x - sx) + (y - sy) * (y - sy);
      float glow = brightness * std::exp(-d2 / 0.35f);
      if (brightness > 1.0f) {  // the brightest twinkle with short spikes
        float spike = std::exp(-std::fabs(x - sx) * 3) * std::exp(-std::fabs(y - sy) * 0.9f) +
                      std::exp(-std::fabs(y - sy) * 3) * std::exp(-std::fabs(x - sx) * 0.9f);
        glow += brightness * 0.12f * spike;
      }
      float warmth = Hash(cx, cy, 15);
      light = light + Rgb{0.85f + 0.15f * warmth, 0.88f, 1.0f - 0.2f * warmth} * glow;
    }
  // Haze near the horizon swallows the faint ones.
  return light * SmoothStep(118, 70, y);
}

Rgb Moon(float x, float y, bool& onDisc) {
  float d = std::hypot(x - kMoonX, y - kMoonY);
  onDisc = d < kMoonRadius;
  if (onDisc) {
    float limb = 0.8f + 0.2f * std::sqrt(1 - (d / kMoonRadius) * (d / kMoonRadius));
    float seas = SmoothStep(0.5f, 0.62f, Fractal(x * 0.22f, y * 0.22f, 41, 3));
    return Rgb{1.0f, 0.95f, 0.82f} * (limb * (1 - 0.22f * seas));
  }
  // Outside the disc two glows add up, a tight one fading over 7 pixels and a faint one over 45.
  float edge = d - kMoonRadius;
  return Rgb{0.30f, 0.33f, 0.40f} * (0.45f * std::exp(-edge / 7)) +
         Rgb{0.06f, 0.07f, 0.10f} * std::exp(-edge / 45);
}

// One curtain of the lights: its lower edge, its height, how strong it is.
struct Curtain {
  float base, height, strength;
  uint32_t seed;
};

Curtain MainCurtain(float x) {
  // The parabola hangs the curtain lower towards the sides: 36 pixels lower at x = 0 than at x =
  // 150.
  float base = 50 + 0.0016f * (x - 150) * (x - 150) + 7 * std::sin(x * 0.045f + 0.5f) +
               10 * (Fractal(x * 0.012f, 0.5f, 21, 3) - 0.5f);
  return {base, 34 + 18 * Fractal(x * 0.02f, 3.5f, 22, 2), 1.0f, 23};
}

Curtain HighCurtain(float x) {
  return {30 + 9 * std::sin(x * 0.028f + 2.1f) + 0.04f * (x - 160), 24, 0.45f * SmoothStep(60, 200, x), 31};
}

Rgb CurtainLight(const Curtain& curtain, float x, float y) {
  float above = curtain.base - y;
  // Rays lean a little and flicker along the curtain.
  float slanted = x + above * 0.32f;
  // Noise changes quickly along x and hardly at all along y, which draws it out into tall rays.
  float rays = Fractal(slanted * 0.11f, y * 0.006f, curtain.seed, 4);
  rays = std::pow(Clamp01((rays - 0.25f) * 1.6f), 1.7f) * 1.5f;
  float t = above / curtain.height;
  // Light fades slowly upwards but within a few pixels below the base, giving the curtain a crisp
  // lower edge.
  float falloff = above >= 0 ? std::exp(-t * 2.4f) : std::exp(above / 2.2f);
  float edge = 0.7f * std::exp(-std::fabs(above) / 1.8f);
  float intensity = curtain.strength * rays * (falloff + edge);
  Rgb colour = Mix(kAuroraGreen, kAuroraViolet, SmoothStep(0.25f, 0.9f, t));
  return colour * (intensity * 0.55f);
}

}  // namespace

float AuroraGlow(float x) {
  Curtain curtain = MainCurtain(x);
  // Samples the ray noise exactly at the curtain's base, where the slant is zero, with two octaves
  // for a smoother result.
  return Fractal(x * 0.11f, curtain.base * 0.006f, curtain.seed, 2);
}

Rgb SkyColour(float x, float y) {
  Rgb colour = Gradient(y) + Stars(x, y);
  Curtain main = MainCurtain(x);
  float haze = (y - main.base) / 30;
  colour = colour + kAuroraGreen * (0.035f * std::exp(-haze * haze));
  colour = colour + CurtainLight(HighCurtain(x), x, y) + CurtainLight(main, x, y);
  bool onDisc = false;
  Rgb moon = Moon(x, y, onDisc);
  return onDisc ? moon : colour + moon;
}

}  // namespace picture
