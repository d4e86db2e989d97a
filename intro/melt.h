#pragma once

#include <array>
#include <cstdint>

// The melt: random 49x49 squares of the 320x200 picture, each put back one
// pixel lower, 3000 times. Esc ends the program.
void MeltPicture();

// The state as the program is loaded with it.
constexpr uint32_t kLoadedRandomState = 0x050000;

struct MeltState {
  // The melt's random generator: a 24-bit linear congruential state, stirred
  // with the clock before each draw.
  uint32_t randomState = kLoadedRandomState;
  // One copied square in the screen's block format.
  std::array<int16_t, 3001> blockBuffer{};
};
extern MeltState meltState;
inline uint32_t& randomState = meltState.randomState;
inline std::array<int16_t, 3001>& blockBuffer = meltState.blockBuffer;

// Replaces bits 8 to 23 of the state with the top two 16-bit words of `value`'s
// bit pattern, exclusive-ored.
void StirRandom(const double& value);
// The next state, as a fraction in [0, 1).
float NextRandom();
