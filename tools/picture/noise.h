#pragma once

#include <cstdint>

// Deterministic value noise: the same picture on every machine.
namespace picture {

// A hash of integer coordinates to [0, 1).
float Hash(int x, int y, uint32_t seed);
// Smoothly interpolated noise in [0, 1).
float ValueNoise(float x, float y, uint32_t seed);
// Octaves of value noise, each twice as fine and half as strong, in [0, 1).
float Fractal(float x, float y, uint32_t seed, int octaves = 4);

}  // namespace picture
