/*
 * Shades a point of the lake by layering streaked ice, frost, the reflection handed in, light from
 * the moon and windows, and skate marks. IceColour combines them, and frost weakens both the
 * reflection and the lights. Points are expected at or below kShoreY, as the falloffs use the
 * distance from it.
 */
#include <cmath>

#include "tools/picture/noise.h"
#include "tools/picture/scene.h"

namespace picture {
namespace {

// Skate marks: long flat arcs, as circles on the ice look from the shore.
float SkateMarks(float x, float y) {
  struct Arc {
    float cx, cy, radius;
  };
  static constexpr Arc kArcs[] = {
      {150, 150, 60}, {190, 138, 45}, {110, 162, 38}, {230, 160, 70}, {170, 175, 50}};
  float marks = 0;
  for (const Arc& arc : kArcs) {
    // Stretching y by 4.5 flattens the circles: radius 60 spans 60 pixels sideways but about 13
    // vertically. The arc's cx picks its own noise row, so arcs break up in different places.
    float d = std::fabs(std::hypot(x - arc.cx, (y - arc.cy) * 4.5f) - arc.radius);
    marks += std::exp(-d * d * 1.5f) * SmoothStep(0.3f, 0.6f, Fractal(x * 0.04f, arc.cx, 91, 2));
  }
  return marks;
}

}  // namespace

Rgb IceLights(float x, float y) {
  float below = y - kShoreY;
  // The moon's path widens from 4 pixels at the shore to 19 at 60 below.
  float moonPath = std::exp(-std::fabs(x - 266) / (4 + below * 0.25f)) *
                   SmoothStep(0.45f, 0.9f, Fractal(x * 0.3f, y * 1.3f, 92, 2));
  float window = std::exp(-std::fabs(x - 263) / 3.5f) * std::exp(-below / 10) *
                 (0.6f + 0.4f * Fractal(x * 0.5f, y * 1.2f, 93, 2));
  return Rgb{0.55f, 0.55f, 0.52f} * (moonPath * 0.45f) + Rgb{1.0f, 0.60f, 0.22f} * (window * 0.35f);
}

Rgb IceColour(float x, float y, Rgb reflection) {
  float below = y - kShoreY;
  float nearness = Clamp01(below / 60);
  float streaks = Fractal(x * 0.018f, y * 0.42f, 94, 4);
  Rgb ice = Mix(Rgb{0.015f, 0.028f, 0.05f}, Rgb{0.045f, 0.065f, 0.11f}, nearness) * (0.6f + 0.8f * streaks);
  float frost = SmoothStep(0.6f, 0.74f, Fractal(x * 0.025f, y * 0.11f, 95, 4));
  ice = Mix(ice, Rgb{0.16f, 0.19f, 0.28f}, frost * 0.7f);
  float mirror = (0.95f - 0.3f * nearness) * (1 - frost * 0.7f);
  Rgb colour = ice + reflection * mirror + IceLights(x, y) * (1 - frost * 0.5f);
  return colour + Rgb{0.10f, 0.12f, 0.16f} * (0.5f * SkateMarks(x, y));
}

}  // namespace picture
