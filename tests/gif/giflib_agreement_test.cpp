// The screen and the DAC after ShowGif must be what giflib reads from the same
// file, cut to the screen: for files from our encoder, ImageMagick and gifsicle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "tests/gif/fixtures.h"
#include "tests/gif/giflib_decode.h"
#include "tests/gif/show_run.h"

namespace {

namespace fs = std::filesystem;
using gif_testing::Pattern;

struct Fixture {
  std::string name;
  std::function<std::optional<std::string>()> make;  // none when its tool is missing
  std::optional<std::vector<uint8_t>> source = {};   // the pixels our encoder was given
};

void PrintTo(const Fixture& fixture, std::ostream* out) { *out << fixture.name; }

Fixture Ours(std::string name, gifenc::Picture picture) {
  std::string file = gifenc::EncodeGif(picture);
  return {std::move(name), [file] { return file; }, picture.pixels};
}

template <typename Change>
Fixture Ours(std::string name, gifenc::Picture picture, Change change) {
  change(picture);
  return Ours(std::move(name), std::move(picture));
}

std::string ReadWhole(const fs::path& path) {
  std::ostringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  return bytes.str();
}

// Runs `arguments` with the tool, "OUT" standing for the GIF it writes.
std::optional<std::string> MadeBy(const std::string& tool, std::string arguments) {
  if (tool.empty()) return std::nullopt;
  fs::path out = fs::temp_directory_path() / ("vorl-gif-tool-" + std::to_string(::getpid()) + ".gif");
  arguments.replace(arguments.find("OUT"), 3, out.string());
  std::string command = tool + " " + arguments + " 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  std::string file = ReadWhole(out);
  fs::remove(out);
  return file;
}

Fixture Magick(std::string name, std::string arguments) {
  return {std::move(name), [arguments] { return MadeBy(VORL_CONVERT, arguments); }};
}

// gifsicle reworks a file from ImageMagick.
Fixture Gifsicle(std::string name, std::string magickArguments, std::string gifsicleArguments) {
  return {std::move(name), [=]() -> std::optional<std::string> {
            std::string gifsicle = VORL_GIFSICLE;
            auto input = MadeBy(VORL_CONVERT, magickArguments);
            if (!input || gifsicle.empty()) return std::nullopt;
            fs::path in = fs::temp_directory_path() / ("vorl-gif-in-" + std::to_string(::getpid()) + ".gif");
            std::ofstream(in, std::ios::binary) << *input;
            auto file = MadeBy(gifsicle, gifsicleArguments + " " + in.string() + " -o OUT");
            fs::remove(in);
            return file;
          }};
}

std::vector<Fixture> Fixtures() {
  auto interlace = [](gifenc::Picture& p) { p.interlaced = true; };
  const std::string plasma = "-seed 3 -size 100x60 plasma:fractal -colors 200 -page 320x200+10+20 GIF87:OUT";
  return {
      Ours("Screen320x200", Pattern(320, 200, 256)),
      Ours("Image100x50At10x20", Pattern(100, 50, 16), [](auto& p) { p.left = 10, p.top = 20; }),
      Ours("Wider400", Pattern(400, 10, 64)),
      Ours("Taller240", Pattern(320, 240, 32)),
      Ours("OneColourTaller", Pattern(320, 230, 2), [](auto& p) { std::ranges::fill(p.pixels, 1); }),
      Ours("Interlaced320x200", Pattern(320, 200, 256), interlace),
      Ours("Interlaced100RowsAt50", Pattern(64, 100, 16),
           [](auto& p) { p.interlaced = true, p.left = 30, p.top = 50; }),
      Ours("Interlaced7x5", Pattern(7, 5, 8), interlace),
      Ours("Interlaced13x9", Pattern(13, 9, 8), interlace),
      Ours("Interlaced1x200", Pattern(1, 200, 4), interlace),
      Ours("Single1x1", Pattern(1, 1, 2)),
      Ours("Column1x200", Pattern(1, 200, 4)),
      Ours("Odd3x7", Pattern(3, 7, 4)),
      Ours("CodeSize2", Pattern(57, 31, 4)),
      Ours("CodeSize3", Pattern(57, 31, 8)),
      Ours("CodeSize5", Pattern(57, 31, 32)),
      Ours("CodeSize7", Pattern(57, 31, 128)),
      Ours("CodeSize8FewColours", Pattern(57, 31, 4), [](auto& p) { p.lzw.minimumCodeSize = 8; }),
      Ours("SubBlocksOf1", Pattern(40, 30, 16), [](auto& p) { p.subBlockSize = 1; }),
      Ours("SubBlocksOf7", Pattern(40, 30, 16), [](auto& p) { p.subBlockSize = 7; }),
      Ours("SubBlocksOf254", Pattern(320, 200, 256), [](auto& p) { p.subBlockSize = 254; }),
      Ours("ClearCodes", Pattern(320, 200, 256),
           [](auto& p) { p.lzw.clearAt = {1, 2, 3, 100, 101, 5000, 63999}; }),
      Ours("FullDictionaryKept", Pattern(320, 200, 256, 9), [](auto& p) { p.lzw.clearWhenFull = false; }),
      Ours("FullDictionaryKeptSmallCodes", Pattern(320, 200, 4),
           [](auto& p) { p.lzw.clearWhenFull = false; }),
      // giflib's DGifSlurp reads one byte too many after an extension without sub-blocks:
      // those are left to the reader's own tests.
      Ours("Extensions", Pattern(40, 30, 16),
           [](auto& p) {
             p.extensions = {{0xFE, {"made by us"}}, {1, {std::string(255, 'x'), "y"}}};
           }),
      Ours("AboveAndLeft", Pattern(60, 40, 16), [](auto& p) { p.left = -10, p.top = -5; }),
      Ours("PastBottomRight", Pattern(60, 40, 16), [](auto& p) { p.left = 300, p.top = 190; }),
      Ours("NoGlobalTable", Pattern(40, 30, 16), [](auto& p) { p.colours.clear(); }),
      {"OurPicture", [] { return std::optional(ReadWhole("data/kr-z12.gif")); }},
      Magick("MagickPlasma320x200", "-seed 3 -size 320x200 plasma:fractal -colors 256 GIF87:OUT"),
      Magick("MagickSixteen33x17", "-seed 5 -size 33x17 plasma:fractal -colors 16 GIF87:OUT"),
      Magick("MagickTwoColours", "-size 41x23 pattern:checkerboard -monochrome GIF87:OUT"),
      Magick("MagickInterlaced320x200",
             "-seed 7 -size 320x200 plasma:fractal -colors 256 -interlace GIF GIF87:OUT"),
      Magick("MagickInterlaced7x5", "-seed 8 -size 7x5 plasma:fractal -colors 8 -interlace GIF GIF87:OUT"),
      Magick("MagickGradientTaller", "-size 320x240 gradient:navy-snow -colors 64 GIF87:OUT"),
      Magick("MagickWider", "-seed 9 -size 400x120 plasma:fractal -colors 200 GIF87:OUT"),
      Magick("MagickPlaced", plasma),
      Gifsicle("GifsicleInterlaced", plasma, "--interlace"),
      Gifsicle("GifsicleMoved", plasma, "--position 215,150"),
      Gifsicle("GifsicleFewerColours", plasma, "-k 16"),
      Gifsicle("GifsicleCropped", plasma, "--crop 5,5+50x40"),
      Gifsicle("GifsicleLargeScreen", "-seed 4 -size 320x200 plasma:fractal -colors 256 GIF87:OUT",
               "--interlace --logical-screen 640x480"),
  };
}

class GiflibAgreement : public testing::TestWithParam<Fixture> {};

TEST_P(GiflibAgreement, ScreenAndDacMatchGiflib) {
  std::optional<std::string> file = GetParam().make();
  if (!file) GTEST_SKIP() << "ImageMagick or gifsicle is not installed";
  gif_testing::GiflibPicture giflib = gif_testing::DecodeWithGiflib(*file);
  if (GetParam().source) {
    ASSERT_EQ(giflib.pixels, *GetParam().source) << "our encoder wrote something else";
  }
  gif_testing::Shown shown = gif_testing::RunShowGif(*file);
  ASSERT_TRUE(shown.Returned()) << shown.end->message;
  EXPECT_TRUE(shown.outsideScreenUntouched);
  EXPECT_EQ(shown.screen, gif_testing::ExpectedScreen(giflib));
  EXPECT_EQ(shown.dac, gif_testing::ExpectedDac(giflib));
}

INSTANTIATE_TEST_SUITE_P(Files, GiflibAgreement, testing::ValuesIn(Fixtures()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
