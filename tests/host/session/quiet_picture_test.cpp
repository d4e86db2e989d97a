// The pictures of moments by quiet runs against the screenshots a run of the
// whole show writes at the same moments, sizes and looks.
#include "host/session/quiet_picture.h"

#include <gtest/gtest.h>

#include "host/session/show_session.h"

namespace {

using machine::FromSeconds;

std::vector<machine::Frame> shots;

bool Keep(const machine::Frame& frame, const std::filesystem::path&) {
  shots.push_back(frame);
  return true;
}

struct PictureCase {
  double at;
  host::Size size;
  host::Look look;
};

TEST(QuietPictures, EachIsTheScreenshotAtItsMoment) {
  // Before the first frame boundary, the logo on the text screen, a title and the
  // picture in 320x200, the credits in 640x480; sharp, and in the crt look where it has the pixels.
  const PictureCase cases[] = {
      {0, {320, 240}, host::Look::kSharp},
      {0.8, {320, 240}, host::Look::kSharp},
      {3.4, {320, 240}, host::Look::kSharp},
      {13.5, {640, 480}, host::Look::kSharp},
      {23.1, {320, 240}, host::Look::kSharp},
      {0.8, {1440, 1080}, host::Look::kCrt},
      {13.5, {1440, 1080}, host::Look::kCrt},
      {23.1, {1440, 1080}, host::Look::kCrt},
      // The page's preview at one device pixel to the CSS pixel, smaller than any native picture.
      {0.8, {160, 120}, host::Look::kSharp},
      {23.1, {160, 120}, host::Look::kCrt},
  };
  host::Options show;
  show.dir = "data";
  host::QuietPictures pictures;
  for (const PictureCase& c : cases) {
    host::Options shot = show;
    shot.headless = true;
    shot.screenshots = {{FromSeconds(c.at), "shot.png"}};
    shot.screenshotSize = c.size;
    shot.look = c.look;
    shots.clear();
    host::ShowSession session(shot, host::HostKind::kHeadless, Keep);
    session.Run();
    ASSERT_EQ(shots.size(), 1u) << c.at;
    auto picture = pictures.At(show, FromSeconds(c.at), c.size, c.look);
    ASSERT_EQ(picture.size() * 3, shots[0].rgb.size()) << c.at;
    size_t wrong = 0;
    for (size_t i = 0; i < picture.size(); ++i)
      for (int channel = 0; channel < 3; ++channel)
        wrong += static_cast<uint8_t>(picture[i] >> (16 - 8 * channel)) != shots[0].rgb[i * 3 + channel];
    EXPECT_EQ(wrong, 0u) << c.at << " s at " << c.size.width << "x" << c.size.height;
  }
}

TEST(QuietPictures, NoneForAMomentPastTheShow) {
  host::Options show;
  show.dir = "data";
  EXPECT_TRUE(host::QuietPictures().At(show, FromSeconds(40), {320, 240}, host::Look::kSharp).empty());
}

}  // namespace
