// Damaged code streams, decoded by ShowGif and by a plain reading of the decoding
// rules (every string through the stack, one pixel at a time): the screens must
// be the same. This holds the decoder's shortcuts to the rules where giflib, which
// refuses such streams, cannot.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "tests/gif/fixtures.h"
#include "tests/gif/show_run.h"

namespace {

using gifenc::Code;

struct Placement {
  int left, top, width;
};

// The rules as written: one pixel at a time, rows in order, cut to the screen.
class RuleDecoder {
 public:
  RuleDecoder(const std::vector<Code>& codes, int minimumCodeSize, Placement place, uint8_t background)
      : codes_(codes), clear_(1 << minimumCodeSize), place_(place), screen_(64000, background) {
    x_ = place.left, y_ = place.top;
  }

  std::vector<uint8_t> Run() {
    int first = clear_ + 2, next = first, old = 0, firstPixel = 0;
    for (size_t i = 0; i < codes_.size(); ++i) {
      int code = codes_[i].value;
      if (code == clear_ + 1) break;
      if (code == clear_) {
        next = first;
        if (++i == codes_.size()) break;
        old = firstPixel = codes_[i].value;
        Put(firstPixel);
      } else {
        if (code > next) break;
        std::vector<int> stack;
        int work = code;
        if (work == next) work = old, stack.push_back(firstPixel);
        while (work >= first && stack.size() < 4095) stack.push_back(suffix_[work]), work = prefix_[work];
        if (work >= first) break;  // a chain that loops
        firstPixel = work;
        Put(firstPixel);
        for (auto p = stack.rbegin(); p != stack.rend(); ++p) Put(*p);
        if (next < 4096) prefix_[next] = old, suffix_[next] = firstPixel, ++next;
        old = code;
      }
      if (y_ > 199) break;
    }
    return screen_;
  }

 private:
  void Put(int value) {
    if (x_ >= 0 && x_ < 320 && y_ >= 0 && y_ < 200)
      screen_[static_cast<size_t>(y_ * 320 + x_)] = static_cast<uint8_t>(value);
    if (++x_ == place_.left + place_.width) x_ = place_.left, ++y_;
  }

  const std::vector<Code>& codes_;
  int clear_;
  Placement place_;
  std::vector<uint8_t> screen_;
  int x_, y_;
  std::vector<int> prefix_ = std::vector<int>(4096), suffix_ = std::vector<int>(4096);
};

// Mostly codes the dictionary knows, some for the entry about to be made, clear
// codes now and then, and after some of them a first code that names nothing yet.
std::vector<Code> DamagedStream(std::mt19937& random, int minimumCodeSize, int count) {
  const int clear = 1 << minimumCodeSize, first = clear + 2;
  int next = first, width = minimumCodeSize + 1;
  bool afterClear = false;
  std::vector<Code> codes;
  auto put = [&](int value) { codes.push_back({static_cast<uint16_t>(value), static_cast<uint8_t>(width)}); };
  auto clearCode = [&] {  // right after a clear code, a second one is its first code
    put(clear);
    if (afterClear) {
      afterClear = false;
      return;
    }
    next = first, width = minimumCodeSize + 1, afterClear = true;
  };
  clearCode();
  for (int i = 0; i < count; ++i) {
    int pick = static_cast<int>(random() % 100);
    if (pick < 3) {
      clearCode();
      continue;
    }
    int limit = afterClear && pick < 40 ? (1 << width) : (pick < 12 ? next + 1 : next);
    int value = static_cast<int>(random() % static_cast<unsigned>(limit));
    if (value == clear || value == clear + 1) value = 0;
    put(value);
    if (afterClear) {
      afterClear = false;
    } else if (next < 4096 && ++next > (1 << width) - 1 && width < 12) {
      ++width;
    }
  }
  put(clear + 1);
  return codes;
}

// Where two screens first differ, or nothing when they are alike.
std::string FirstDifference(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& rules) {
  auto [at, _] = std::ranges::mismatch(ours, rules);
  if (at == ours.end()) return "";
  auto offset = at - ours.begin();
  return "at (" + std::to_string(offset % 320) + ", " + std::to_string(offset / 320) +
         "): " + std::to_string(*at) + " where the rules give " +
         std::to_string(rules[static_cast<size_t>(offset)]);
}

// `trials` damaged streams on images placed by `place`, each against the rules.
template <typename Place>
void ExpectRulesOnTrials(uint32_t seed, int trials, Place place) {
  std::mt19937 random(seed);
  for (int trial = 0; trial < trials; ++trial) {
    int minimumCodeSize = 2 + trial % 7;
    Placement at = place(random);
    std::vector<Code> codes = DamagedStream(random, minimumCodeSize, 200 + static_cast<int>(random() % 3000));
    gifenc::Picture picture =
        gif_testing::WithCodes(static_cast<uint16_t>(at.width), 200, minimumCodeSize, codes);
    picture.left = static_cast<int16_t>(at.left), picture.top = static_cast<int16_t>(at.top);
    picture.background = 255;
    gif_testing::Shown shown = gif_testing::RunShowGif(gif_testing::Encoded(picture));
    ASSERT_TRUE(shown.Returned()) << "trial " << trial << ": " << shown.end->message;
    EXPECT_EQ(FirstDifference(shown.screen, RuleDecoder(codes, minimumCodeSize, at, 255).Run()), "")
        << "trial " << trial;
  }
}

int Below(std::mt19937& random, int limit) {
  return static_cast<int>(random() % static_cast<unsigned>(limit));
}

TEST(DamagedCodes, ScreenIsWhatTheRulesGive) {
  ExpectRulesOnTrials(2024, 150, [](std::mt19937& random) {
    return Placement{Below(random, 40), Below(random, 150), 1 + Below(random, 300)};
  });
}

// Rows that start left of the screen or run past its right edge, and rows above it.
TEST(DamagedCodes, RowsPastTheScreenEdgesAreWhatTheRulesGive) {
  ExpectRulesOnTrials(2025, 60, [](std::mt19937& random) {
    return Placement{Below(random, 400) - 200, Below(random, 150) - 20, 1 + Below(random, 1200)};
  });
}

}  // namespace
