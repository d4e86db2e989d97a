#pragma once

#include <cstdint>
#include <vector>

namespace wavgen {

constexpr int kRumbleRate = 11025;
constexpr double kRumbleSeconds = 4.0;

// A deep rumble, an engine under rolling thunder, that swells in and fades out:
// unsigned 8-bit mono samples at kRumbleRate, starting and ending on the middle
// level 80h. The same every time.
std::vector<uint8_t> SynthesiseRumble();

}  // namespace wavgen
