#include <cmath>

#include "tools/picture/noise.h"
#include "tools/picture/scene.h"

namespace picture {
namespace {

const Rgb kRimLight{0.10f, 0.95f, 0.42f};  // the aurora behind them

struct Player {
  float x, y;    // between the skates, on the ice
  float scale;   // pixels per body unit
  float facing;  // 1 to the right, -1 to the left
  float stride;  // how far the legs are apart
  Rgb jersey;
};

constexpr Player kPlayers[] = {
    {118, 160, 1.25f, 1, 1.0f, {0.55f, 0.05f, 0.05f}},
    {174, 151, 1.1f, -1, -0.6f, {0.06f, 0.16f, 0.62f}},
    {216, 166, 1.32f, -1, 0.8f, {0.55f, 0.05f, 0.05f}},
    {92, 147, 1.0f, 1, -0.9f, {0.06f, 0.16f, 0.62f}},
};

// Which part of a player the point (u, v) lies in, in body units with the feet
// at 0 and up negative; 0 for none.
enum Part { kNone, kSkate, kLeg, kPants, kBody, kStripe, kGlove, kHead, kStick };

Part PlayerPart(const Player& p, float u, float v) {
  float s = p.stride;
  if (SegmentDistance(u, v, -1.8f + s * 2, -0.3f, 1.4f + s * 2, -0.3f) < 0.4f) return kSkate;
  if (SegmentDistance(u, v, -1.2f - s * 2, -0.3f, 2.0f - s * 2, -0.3f) < 0.4f) return kSkate;
  if (SegmentDistance(u, v, s * 2, -1, 0.3f, -6.5f) < 1.2f) return kLeg;
  if (SegmentDistance(u, v, -s * 2, -1, 0.8f, -6.5f) < 1.2f) return kLeg;
  if (SegmentDistance(u, v, 0.3f, -6.8f, 1.0f, -9.0f) < 2.3f) return kPants;
  if (std::hypot(u - 4.3f, v + 17.6f) < 1.9f) return kHead;
  if (SegmentDistance(u, v, 1.0f, -10.5f, 2.7f, -14.6f) < 2.5f) return v > -11.2f ? kStripe : kBody;
  if (std::hypot(u - 6.3f, v + 9.7f) < 1.0f) return kGlove;
  if (SegmentDistance(u, v, 3.4f, -14.0f, 6.0f, -10.2f) < 0.95f) return kBody;  // the arms
  if (SegmentDistance(u, v, 6.2f, -9.8f, 9.6f, -0.8f) < 0.42f) return kStick;
  if (SegmentDistance(u, v, 9.6f, -0.5f, 12.2f, -0.4f) < 0.5f) return kStick;
  return kNone;
}

Rgb PartColour(const Player& p, Part part) {
  switch (part) {
    case kSkate: return {0.16f, 0.17f, 0.20f};
    case kLeg: return p.jersey * 0.25f;  // socks in the team colour
    case kPants: return {0.015f, 0.015f, 0.025f};
    case kStripe: return {0.45f, 0.46f, 0.50f};
    case kGlove:
    case kHead: return {0.02f, 0.02f, 0.03f};
    case kStick: return {0.16f, 0.10f, 0.05f};
    default: return p.jersey * 0.55f;
  }
}

bool DrawPlayer(const Player& p, float x, float y, Rgb& colour) {
  float u = (x - p.x) / p.scale * p.facing, v = (y - p.y) / p.scale;
  Part part = PlayerPart(p, u, v);
  if (part == kNone) {
    // A soft shadow under the skates and a dim mirror image in the ice.
    float shadow = std::exp(-(u * u) / 22 - (v * v) / 0.8f);
    colour = colour * (1 - 0.55f * shadow);
    if (v > 0 && PlayerPart(p, u, -v) != kNone) colour = colour * 0.72f;
    return false;
  }
  Rgb base = PartColour(p, part);
  // The lights behind the players catch the upper edge of each outline.
  bool rim = PlayerPart(p, u - 0.6f * p.facing, v - 0.7f) == kNone;
  colour = rim ? base + kRimLight * 0.10f : base;
  return true;
}

bool Goal(float x, float y, Rgb& colour) {
  constexpr float kLeft = 246, kRight = 266, kTop = 140, kBottom = 152;
  float depth = (y - kTop) * 0.35f;
  bool post = (std::fabs(x - kLeft) < 0.6f || std::fabs(x - kRight) < 0.6f) && y > kTop && y < kBottom;
  bool crossbar = std::fabs(y - kTop) < 0.6f && x > kLeft && x < kRight;
  if (post || crossbar) {
    colour = {0.55f, 0.05f, 0.04f};
    return true;
  }
  bool inside = x > kLeft + depth && x < kRight + depth && y > kTop && y < kBottom;
  if (inside && (std::fmod(x + y, 2.0f) < 0.5f || std::fmod(x - y + 100, 2.0f) < 0.5f)) {
    colour = Mix(colour, Rgb{0.45f, 0.48f, 0.55f}, 0.5f);
    return true;
  }
  if (x > kLeft && x < kRight + 4 && y >= kBottom && y < kBottom + 2.5f) colour = colour * 0.6f;
  return false;
}

}  // namespace

bool Figures(float x, float y, Rgb& colour) {
  if (y < 100) return false;
  if (Goal(x, y, colour)) return true;
  if (std::hypot(x - 150, (y - 159) * 2) < 1.3f) {  // the puck
    colour = {0.01f, 0.01f, 0.01f};
    return true;
  }
  for (const Player& player : kPlayers)
    if (DrawPlayer(player, x, y, colour)) return true;
  return false;
}

}  // namespace picture
