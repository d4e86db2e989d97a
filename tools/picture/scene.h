#pragma once

#include "tools/picture/canvas.h"

// The picture: hockey on a frozen lake at night, pines along the shore, a cabin,
// the moon and the northern lights. Every layer is a function of a point in
// screen pixels, so the painter can sample each pixel many times.
namespace picture {

constexpr float kShoreY = 121.0f;  // where the far shore meets the ice; reflections mirror about it

Rgb SceneColour(float x, float y);

// The layers, back to front.
Rgb SkyColour(float x, float y);                  // gradient, stars, moon, aurora
float AuroraGlow(float x);                        // how much the lights brighten the land below them
bool FarLand(float x, float y, Rgb& colour);      // mountains, pines, the shore's snow, the cabin
Rgb IceColour(float x, float y, Rgb reflection);  // the frozen lake over what it mirrors
bool Figures(float x, float y, Rgb& colour);      // players, puck, goal, their shadows
bool Foreground(float x, float y, Rgb& colour);   // the snowbank and the big pines

// Light that the scene's sources throw on a point of the ice.
Rgb IceLights(float x, float y);

}  // namespace picture
