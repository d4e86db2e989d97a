/*
 * Compares MeltPicture with a model of it built here from the same random generator. NextSquare
 * turns two random numbers into a position, SquaresAtNoon lists positions for a clock fixed at
 * noon, and MeltedAtNoon applies them to a saved copy of the picture. Both sides use the global
 * randomState, so Start and SquaresAtNoon each reset it first. The comparison holds only while the
 * machine's clock still reads noon, which is why those tests run at the fastest speed.
 */
#include "intro/melt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/clock.h"
#include "platform/machine/machine.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "tests/support/booted_machine.h"

namespace {

constexpr uint32_t kStateAtProgramStart = 0x050000;
constexpr double kNoon = 12 * 3600;

struct Square {
  int x, y;
  bool operator==(const Square&) const = default;
};

// The square that the generator gives for one step while the clock reads `clock`.
Square NextSquare(double clock) {
  // The order is part of the result: stir, draw x, stir, draw y. A draw is below 1, so x is 0 to
  // 270 and y is 0 to 149. At noon the first draw is 0.5505, and 0.5505 * 271 = 149.2 gives x =
  // 149.
  StirRandom(clock);
  auto x = static_cast<int>(std::floor(static_cast<double>(NextRandom()) * 271));
  StirRandom(clock);
  auto y = static_cast<int>(std::floor(static_cast<double>(NextRandom()) * 150));
  return {x, y};
}

std::vector<Square> SquaresAtNoon(int steps) {
  randomState = kStateAtProgramStart;
  std::vector<Square> squares;
  for (int i = 0; i < steps; ++i) squares.push_back(NextSquare(kNoon));
  return squares;
}

TEST(MeltRandom, FollowsTheWorkedExampleAtNoon) {
  randomState = kStateAtProgramStart;
  StirRandom(kNoon);
  EXPECT_EQ(randomState, 0x58E500u);
  EXPECT_EQ(NextRandom(), static_cast<float>(0x8CEFC3) / 16777216.0f);
  EXPECT_EQ(randomState, 0x8CEFC3u);
  StirRandom(kNoon);
  EXPECT_EQ(randomState, 0x58E5C3u);
  EXPECT_EQ(NextRandom(), static_cast<float>(0x77B97A) / 16777216.0f);

  auto squares = SquaresAtNoon(130);
  EXPECT_EQ(squares[0], (Square{149, 70}));
  EXPECT_EQ(squares[1], (Square{67, 96}));
  EXPECT_EQ(squares[2], (Square{123, 41}));
  // Both stirs above give the upper bits 58E5 and keep the low byte. With a still clock that
  // leaves at most 256 stirred states, and at two draws a step the squares repeat after 128 steps.
  EXPECT_EQ(squares[128], squares[0]);
  EXPECT_EQ(squares[129], squares[1]);
}

TEST(MeltRandom, StirKeepsTheLowByteAndTheStateStaysIn24Bits) {
  randomState = 0x0000A7;
  StirRandom(-1.0e300);  // bit pattern FE37 E43C 8800 759C
  // The upper 16 bits are the exclusive or of the two highest words of the pattern, FE37 and E43C,
  // which is 1A0B. The low byte A7 is kept.
  EXPECT_EQ(randomState, 0x1A0BA7u);
  for (int i = 0; i < 1000; ++i) {
    float value = NextRandom();
    ASSERT_LT(randomState, 1u << 24);
    ASSERT_EQ(value, static_cast<float>(randomState) / 16777216.0f);
  }
}

// A booted machine in the 256-colour mode with a picture in which nearly
// every pixel differs from the one above it.
class Melt : public ::testing::Test {
 protected:
  // Builds a new machine each time, so a test can call it once per case. Vertical neighbours
  // differ by 13 modulo 256, which makes a shift of one row visible.
  void Start(machine::SpeedModel speed) {
    pc_ = testing_support::BootedMachine({kNoon, speed});
    SetScreenMode(0x13);
    auto pixels = pc_->video.Pixels256();
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        pixels[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(x * 7 + y * 13);
    picture_.assign(pixels.begin(), pixels.end());
    randomState = kStateAtProgramStart;
  }
  void Press(std::initializer_list<machine::KeyStroke> keys) {
    for (auto key : keys) ASSERT_TRUE(pc_->keys.Push(key));
  }
  // The picture after the first `steps` squares of a melt at noon.
  std::vector<uint8_t> MeltedAtNoon(int steps) const {
    std::vector<uint8_t> pixels = picture_;
    // Rows are copied from the bottom up, because each one overwrites the row below it. From the
    // top down, the first row would be smeared over the whole square.
    for (Square square : SquaresAtNoon(steps))
      for (int row = 48; row >= 0; --row)
        std::copy_n(pixels.begin() + (square.y + row) * 320 + square.x, 49,
                    pixels.begin() + (square.y + row + 1) * 320 + square.x);
    return pixels;
  }
  std::vector<uint8_t> Screen() {
    auto pixels = pc_->video.Pixels256();
    return {pixels.begin(), pixels.end()};
  }

  testing_support::BootedMachine pc_;
  std::vector<uint8_t> picture_;
};

constexpr machine::KeyStroke kEsc{27, 0x01}, kLetter{'a', 0x1E}, kF1{0, 0x3B};
constexpr machine::KeyStroke kAltBracket{0, 0x1B};  // an extended key whose scan code is 27

TEST_F(Melt, MovesThe3000SquaresOfTheGeneratorInOneClockTick) {
  Start(machine::SpeedModel::Fastest());
  machine::Nanos tickEnds = pc_->timeOfDay.NextTick();
  Press({kLetter, kF1, kLetter});

  MeltPicture();

  EXPECT_LT(pc_->clock.Now(), tickEnds) << "the clock moved on: the squares are not the noon ones";
  EXPECT_TRUE(Screen() == MeltedAtNoon(3000));
  // Comparing with 2999 squares as well shows that the last step changes the picture, so the match
  // above pins the exact count.
  EXPECT_FALSE(Screen() == MeltedAtNoon(2999));
  EXPECT_TRUE(pc_->keys.Empty());
}

// One key is taken per step, so stepsRun is the position of Esc and keysLeft counts what follows
// it. With a letter, F1, Esc and a letter, three steps run and one key stays.
struct KeysBeforeTheMelt {
  const char* name;
  std::vector<machine::KeyStroke> keys;
  int stepsRun;
  int keysLeft;
};

TEST_F(Melt, EscEndsTheProgramAfterTheMoveOfTheStepThatTakesIt) {
  const KeysBeforeTheMelt cases[] = {
      {"Esc alone", {kEsc}, 1, 0},
      {"after a letter and F1", {kLetter, kF1, kEsc, kLetter}, 3, 1},
      {"after an extended key with scan code 27", {kAltBracket, kEsc}, 2, 0},
      {"last of a full buffer",
       {kLetter, kLetter, kLetter, kLetter, kLetter, kLetter, kLetter, kLetter, kLetter, kLetter, kLetter,
        kLetter, kLetter, kLetter, kEsc},
       15,
       0},
  };
  for (const auto& keys : cases) {
    Start(machine::SpeedModel::Fastest());
    for (auto key : keys.keys) Press({key});

    EXPECT_EQ(testing_support::EndOf(MeltPicture).reason, EndReason::Escape) << keys.name;
    // The return to the text mode leaves the 256-colour memory as the melt left it.
    EXPECT_TRUE(Screen() == MeltedAtNoon(keys.stepsRun)) << keys.name;
    EXPECT_EQ(pc_->keys.Count(), keys.keysLeft) << keys.name;
  }
}

TEST_F(Melt, LeavesColumn319Row199AndRow0Alone) {
  Start(machine::SpeedModel::Period());  // the clock moves: squares all over the screen

  MeltPicture();

  auto screen = Screen();
  size_t changed = 0;
  for (size_t i = 0; i < screen.size(); ++i) {
    size_t x = i % 320, y = i / 320;
    // A square reaches at most x = 270 + 48 = 318 and writes rows 1 to 149 + 49 = 198. Row 0 is
    // only ever a source.
    if (x == 319 || y == 199 || y == 0) {
      ASSERT_EQ(screen[i], picture_[i]) << "x " << x << ", y " << y;
    }
    changed += screen[i] != picture_[i];
  }
  // Without this, a melt that moved nothing would pass the border checks.
  EXPECT_GT(changed, screen.size() / 2);
}

}  // namespace
