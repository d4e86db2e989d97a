// The window's bar without a window: its places, its moments and when it shows.
#include "host/sdl/seek_bar.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/font.h"

namespace {

using host::SeekBar;
using machine::Nanos;
using namespace std::chrono_literals;

constexpr Nanos kLength = 28'123'456'789ns;

host::ShowMarks Marks() { return {{{"logo", 0ns}, {"titles", 3s}, {"melt", 15'500ms}}, {}, kLength}; }

SeekBar Fitted(host::Size picture = {960, 720}) {
  SeekBar bar;
  bar.Fit(picture, Marks());
  return bar;
}

TEST(SeekBar, LiesOverTheBottomOfThePictureWithTheTrackWithinIt) {
  for (host::Size picture : {host::Size{960, 720}, host::Size{320, 240}, host::Size{40, 30}}) {
    SeekBar bar = Fitted(picture);
    host::Rect band = bar.Band(), track = bar.Track();
    EXPECT_EQ(band.y + band.height, picture.height);
    EXPECT_EQ(band.width, picture.width);
    EXPECT_GT(band.height, 0);
    EXPECT_GE(track.x, 0);
    EXPECT_LE(track.x + track.width, picture.width);
    EXPECT_GE(track.y, band.y);
    EXPECT_LE(track.y + track.height, picture.height);
  }
}

// Every pixel of the track names a moment that lands back on it; the ends are
// the show's start and end, and beyond them the moments stop there.
TEST(SeekBar, MomentsAndPlacesOnTheTrackAreEachOthersInverse) {
  SeekBar bar = Fitted();
  host::Rect track = bar.Track();
  EXPECT_EQ(bar.MomentAt(track.x), 0ns);
  EXPECT_EQ(bar.MomentAt(track.x + track.width - 1), kLength);
  EXPECT_EQ(bar.MomentAt(track.x - 50), 0ns);
  EXPECT_EQ(bar.MomentAt(track.x + track.width + 50), kLength);
  for (int x = track.x; x < track.x + track.width; ++x) ASSERT_EQ(bar.XAt(bar.MomentAt(x)), x) << x;
  for (int x = track.x + 1; x < track.x + track.width; ++x) ASSERT_GT(bar.MomentAt(x), bar.MomentAt(x - 1));
  EXPECT_EQ(bar.XAt(-1s), track.x);
  EXPECT_EQ(bar.XAt(kLength + 1s), track.x + track.width - 1);
}

TEST(SeekBar, TicksTheScenesAndPlaysUpToTheThumb) {
  SeekBar bar = Fitted();
  auto look = bar.LookAt(15'500ms, 0ns, true);
  ASSERT_TRUE(look);
  EXPECT_EQ(look->ticks, (std::vector<int>{bar.XAt(0ns), bar.XAt(3s), bar.XAt(15'500ms)}));
  EXPECT_EQ(look->track.x + look->played, bar.XAt(15'500ms));
  EXPECT_EQ(look->thumb.x + look->thumb.width / 2, bar.XAt(15'500ms));
  EXPECT_GE(look->thumb.y, look->band.y);
  EXPECT_LE(look->thumb.y + look->thumb.height, look->band.y + look->band.height);
}

// The first place the pointer is seen at on the screen is where a window
// opened under it: only a movement from there shows the bar, for 2 s of wall
// time while the show plays; held, or while the thumb is dragged, it stays.
TEST(SeekBar, ShowsForTwoSecondsAfterAMovementAndAlwaysWhileHeld) {
  SeekBar bar = Fitted();
  EXPECT_FALSE(bar.Shown(0ns, false));
  EXPECT_TRUE(bar.Shown(0ns, true));
  bar.PointerAt({100, 100}, {500, 400}, 1s);
  EXPECT_FALSE(bar.Shown(1s, false)) << "a window opening under the pointer";
  bar.PointerAt({-300, 20}, {500, 400}, 2s);
  EXPECT_FALSE(bar.Shown(2s, false)) << "the window moved under a still pointer";
  bar.PointerAt({-299, 20}, {501, 400}, 3s);
  EXPECT_TRUE(bar.Shown(3s, false));
  EXPECT_TRUE(bar.Shown(5s - 1ns, false));
  EXPECT_FALSE(bar.Shown(5s, false));
  EXPECT_FALSE(bar.LookAt(0ns, 5s, false));
  EXPECT_TRUE(bar.Shown(9s, true));
  bar.Wake(10s);
  EXPECT_TRUE(bar.Shown(11s, false)) << "played on from a hold";

  host::Rect band = bar.Band();
  EXPECT_FALSE(bar.Press({band.x + 10, band.y - 1})) << "above the bar";
  EXPECT_FALSE(bar.Dragging());
  EXPECT_TRUE(bar.Press({band.x + 10, band.y}));
  EXPECT_EQ(bar.PointerX(), band.x + 10);
  EXPECT_TRUE(bar.Shown(60s, false)) << "while dragged";
  bar.Release();
  EXPECT_FALSE(bar.Shown(60s, false));
}

// Drawn over the band's rows only, the picture half showing through it; rows
// drawn in two parts come out as rows drawn at once.
TEST(SeekBar, DrawsOverTheBandOnlyTheSameInPartsAsWhole) {
  host::Size size{320, 240};
  SeekBar bar = Fitted(size);
  auto look = bar.LookAt(10s, 0ns, true);
  ASSERT_TRUE(look);
  constexpr size_t kPitch = 330;
  std::vector<uint32_t> whole(kPitch * size.height, 0xFFFFFF);
  std::vector<uint32_t> parts = whole;
  host::DrawBar(*look, {0, size.height}, whole.data(), kPitch);
  int split = look->band.y + look->band.height / 2;
  host::DrawBar(*look, {0, split}, parts.data(), kPitch);
  host::DrawBar(*look, {split, size.height}, parts.data() + split * kPitch, kPitch);
  EXPECT_TRUE(whole == parts);
  for (int y = 0; y < size.height; ++y)
    for (int x = size.width; x < static_cast<int>(kPitch); ++x)
      ASSERT_EQ(whole[y * kPitch + x], 0xFFFFFFu) << "beyond the picture at " << x << ", " << y;
  for (int y = 0; y < look->band.y; ++y) ASSERT_EQ(whole[y * kPitch], 0xFFFFFFu) << "above the band";
  EXPECT_EQ(whole[look->band.y * kPitch], 0x7F7F7Fu) << "the band's corner";
  EXPECT_EQ(whole[look->thumb.y * kPitch + look->thumb.x], 0xFFFFFFu) << "the thumb";
  EXPECT_NE(whole[look->track.y * kPitch + look->track.x], 0x7F7F7Fu) << "the track";
}

// Above the track where the bar has room, the time is the machine's glyphs,
// pixel for pixel; a bar too low for them has none.
TEST(SeekBar, WritesTheTimeInTheMachinesGlyphsWhereThereIsRoom) {
  EXPECT_EQ(Fitted({320, 240}).LookAt(10s, 0ns, true)->scale, 0);
  host::Size size{960, 720};
  auto look = Fitted(size).LookAt(10s, 0ns, true);
  ASSERT_TRUE(look);
  EXPECT_EQ(look->time, "10.0 / 28.1 s");
  ASSERT_EQ(look->scale, 1);
  EXPECT_GE(look->text.y, look->band.y);
  std::vector<uint32_t> pixels(static_cast<size_t>(size.width) * size.height, 0);
  host::DrawBar(*look, {0, size.height}, pixels.data(), static_cast<size_t>(size.width));
  size_t lit = 0, wrong = 0;
  for (int y = look->text.y; y < look->text.y + look->text.height; ++y)
    for (int x = look->text.x; x < look->text.x + look->text.width; ++x) {
      unsigned char c = look->time[static_cast<size_t>(x - look->text.x) / 8];
      bool set = machine::kFont8x16[c][y - look->text.y] >> (7 - (x - look->text.x) % 8) & 1;
      lit += set;
      wrong += set != (pixels[static_cast<size_t>(y) * size.width + x] == 0xFFFFFF);
    }
  EXPECT_GT(lit, 0u);
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
