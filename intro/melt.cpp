#include "intro/melt.h"

#include <bit>
#include <cmath>
#include <string>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/load_image.h"
#include "platform/program_end.h"
#include "platform/screen.h"

MeltState meltState;

namespace {

platform::LoadImageEntry meltEntry{meltState};

constexpr int16_t kSteps = 3000;
constexpr int16_t kBlockSide = 49;
// Where a square's top-left corner may fall: it leaves column 319 and row 199
// alone, and its put one row lower stays on the screen.
constexpr int16_t kCornerColumns = 271;
constexpr int16_t kCornerRows = 150;
constexpr uint32_t kStateMask = 0xFFFFFF;
const std::string kEscape = "\x1B";

// The whole part of a draw scaled to `range`, taken in double precision.
int16_t DrawBelow(int16_t range) {
  double clockReading = ReadClock();
  StirRandom(clockReading);
  return static_cast<int16_t>(std::floor(static_cast<double>(NextRandom()) * range));
}

}  // namespace

void StirRandom(const double& value) {
  auto bits = std::bit_cast<uint64_t>(value);
  auto stir = static_cast<uint32_t>(((bits >> 48) ^ (bits >> 32)) & 0xFFFF);
  randomState = (randomState & 0xFF) | (stir << 8);
}

float NextRandom() {
  randomState = (randomState * 16598013u + 12820163u) & kStateMask;
  return static_cast<float>(randomState) / 16777216.0f;
}

void MeltPicture() {
  for (int16_t meltStep = 1; meltStep <= kSteps; ++meltStep) {
    int16_t blockX = DrawBelow(kCornerColumns);
    int16_t blockY = DrawBelow(kCornerRows);
    auto right = static_cast<int16_t>(blockX + kBlockSide - 1);
    auto bottom = static_cast<int16_t>(blockY + kBlockSide - 1);
    CopyBlock(blockX, blockY, right, bottom, blockBuffer);
    PasteBlock(blockX, static_cast<int16_t>(blockY + 1), blockBuffer);
    if (ReadKeyNoWait() == kEscape) EndProgram(EndReason::Escape);
  }
}
