#include "tools/picture/scene.h"

namespace picture {
namespace {

Rgb Above(float x, float y) {
  Rgb colour = SkyColour(x, y);
  FarLand(x, y, colour);
  return colour;
}

}  // namespace

Rgb SceneColour(float x, float y) {
  Rgb colour;
  if (y < kShoreY) {
    colour = Above(x, y);
  } else {
    // The ice mirrors what stands above the shore, softened by its frost.
    float mirrored = 2 * kShoreY - y;
    Rgb reflection = (Above(x - 0.7f, mirrored) + Above(x + 0.7f, mirrored + 0.6f)) * 0.5f;
    colour = IceColour(x, y, reflection);
  }
  Figures(x, y, colour);
  Foreground(x, y, colour);
  return colour;
}

}  // namespace picture
