// Our decoding against giflib's, for files from our encoder and from Debian's
// encoders (ImageMagick's convert and gifsicle, run here when installed).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/gif/fixtures.h"
#include "tests/gif/giflib_decode.h"
#include "tests/gif/show_run.h"

namespace {

namespace fs = std::filesystem;
using gif_testing::Pattern;

// One file to compare, with the recipe that makes it. The name is used as a test name, so it must
// be unique and free of spaces and punctuation.
struct Source {
  const char* name;
  // Run inside the test, so a missing tool skips one case and leaves the others alone.
  std::function<std::optional<std::string>()> make;  // none when its tool is missing
};

void PrintTo(const Source& source, std::ostream* out) { *out << source.name; }

bool Installed(const std::string& tool) {
  // `command -v` succeeds when the shell can find the tool on its path; its output is thrown away
  // and only the status counts.
  return std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0;
}

std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  // Copies the whole stream at once. A file that cannot be opened gives an empty string, which the
  // GIF87a assertion in the test then rejects.
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs `command` in a scratch directory that holds `input` as in.gif (when given)
// and returns the out.gif it writes.
std::optional<std::string> ToolOutput(const std::string& tool, const std::string& command,
                                      const std::optional<gifenc::Picture>& input = std::nullopt) {
  // Checked before the scratch directory is made, so a missing tool leaves nothing behind.
  if (!Installed(tool)) return std::nullopt;
  static std::atomic<int> runs = 0;
  fs::path dir = fs::temp_directory_path() /
                 ("vorl-gif-tool-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
  fs::create_directories(dir);
  // Encodes the input only now that the tool is known to exist. The temporary stream closes with
  // this statement, so the tool reads a complete file.
  if (input) std::ofstream(dir / "in.gif", std::ios::binary) << gif_testing::Encoded(*input);
  std::string run = "cd '" + dir.string() + "' && " + tool + " " + command + " > /dev/null 2>&1";
  // A failing command raises an error instead of returning none, which would be reported as a
  // skipped test.
  if (std::system(run.c_str()) != 0) throw std::runtime_error("failed: " + tool + " " + command);
  std::string out = ReadWhole(dir / "out.gif");
  fs::remove_all(dir);
  return out;
}

Source Ours(const char* name, gifenc::Picture picture) {
  return {name, [picture] { return gif_testing::Encoded(picture); }};
}

Source Convert(const char* name, std::string command) {
  return {name, [command] { return ToolOutput("convert", command + " GIF87:out.gif"); }};
}

Source Gifsicle(const char* name, std::string options, gifenc::Picture input) {
  return {name, [options, input] { return ToolOutput("gifsicle", options + " in.gif -o out.gif", input); }};
}

// Moves a picture on the screen; left and top are signed, so it may start before the first column
// or row. The background becomes 3, so that screen left uncovered differs from screen merely
// cleared to 0.
gifenc::Picture Placed(gifenc::Picture picture, int16_t left, int16_t top, bool interlaced = false) {
  picture.left = left, picture.top = top;
  picture.interlaced = interlaced;
  picture.background = 3;
  return picture;
}

gifenc::Picture WithLzw(gifenc::Picture picture, gifenc::LzwOptions lzw, size_t subBlockSize = 255) {
  // The caller's options replace the picture's altogether, so the code size that Pattern worked
  // out is copied into them first. Without this, `{}` would bring in the default size, whatever
  // the number of colours.
  lzw.minimumCodeSize = picture.lzw.minimumCodeSize;
  picture.lzw = std::move(lzw);
  picture.subBlockSize = subBlockSize;
  return picture;
}

std::vector<Source> Sources() {
  gifenc::Picture noise = Pattern(320, 200, 256, 7);
  // Overwrites the pattern with hashed pixel numbers. Pixel 2 is 4 * 2654435761 >> 13 = 1296111,
  // whose low eight bits are 239.
  for (size_t i = 0; i < noise.pixels.size(); ++i)
    noise.pixels[i] = static_cast<uint8_t>((i * i * 2654435761u) >> 13);
  gifenc::Picture noTable = Pattern(37, 21, 16);
  noTable.colours.clear();
  // The interlaced hundred rows split into passes of 13, 12, 25 and 50 rows, and the thirteen-row
  // one into 2, 2, 3 and 6, so passes of even and odd length are covered. The cropped gifsicle
  // picture is 17 rows high and placed at row 190, so only its first 10 rows are on the screen.
  // Sub-blocks of one byte put a length byte before each data byte, so any code wider than eight
  // bits crosses at least one block boundary.
  return {
      Ours("OneByOne", Pattern(1, 1, 2)),
      Ours("TwoColoursOdd", Pattern(7, 3, 2)),
      Ours("FourColours", Pattern(33, 17, 4)),
      Ours("EightColours", Pattern(64, 64, 8)),
      Ours("ThirtyTwoColours", Pattern(100, 30, 32)),
      Ours("SixtyFourColours", Pattern(128, 90, 64)),
      Ours("OneTwentyEightColours", Pattern(200, 120, 128)),
      Ours("FullScreen", Pattern(320, 200, 256)),
      Ours("HundredByFiftyAt10And20", Placed(Pattern(100, 50, 16), 10, 20)),
      Ours("WiderThanTheScreen", Pattern(400, 100, 64)),
      Ours("TallerThanTheScreen", Pattern(90, 240, 16)),
      Ours("LargerEverywhere", Placed(Pattern(350, 230, 256), -13, -9)),
      Ours("InterlacedFullScreen", Placed(Pattern(320, 200, 256), 0, 0, true)),
      Ours("InterlacedHundredRowsAt50", Placed(Pattern(100, 100, 16), 10, 50, true)),
      Ours("InterlacedOdd", Placed(Pattern(11, 13, 4), 300, 1, true)),
      Ours("InterlacedFiveRows", Placed(Pattern(9, 5, 8), 0, 195, true)),
      Ours("OneByteSubBlocks", WithLzw(Pattern(50, 40, 32), {}, 1)),
      Ours("OddSubBlocks", WithLzw(Pattern(50, 40, 32), {}, 254)),
      Ours("ClearsAtChosenPoints", WithLzw(Pattern(90, 60, 16), {.clearAt = {1, 2, 17, 500, 501, 4000}})),
      Ours("NoiseClearedWhenFull", noise),
      Ours("NoiseWithAFullDictionary", WithLzw(noise, {.clearAt = {}, .clearWhenFull = false})),
      Ours("NoGlobalTable", noTable),
      Convert("ConvertRose", "rose:"),
      Convert("ConvertRoseInterlaced", "rose: -interlace GIF"),
      Convert("ConvertMonochrome", "rose: -monochrome"),
      Convert("ConvertSixteenColoursAtTheCorner", "rose: -colors 16 -page 320x200+290+180"),
      Convert("ConvertInterlacedAt10And50",
              "-seed 2 -size 100x100 plasma: -colors 64 -interlace GIF -page +10+50"),
      Convert("ConvertPlasmaFullScreen", "-seed 3 -size 320x200 plasma:"),
      Convert("ConvertWideInterlaced", "-seed 4 -size 400x190 plasma: -interlace GIF"),
      Convert("ConvertTall", "-seed 5 -size 100x240 plasma:"),
      Convert("ConvertOnePixel", "-size 1x1 xc:red"),
      Convert("ConvertTinyInterlaced", "-size 3x2 gradient:blue-yellow -interlace GIF"),
      Gifsicle("GifsicleInterlaced", "--interlace", Pattern(320, 200, 256, 3)),
      Gifsicle("GifsicleSixteenColours", "--colors 16", Pattern(150, 100, 256, 4)),
      Gifsicle("GifsicleCroppedAndPlaced", "--crop 5,7+33x17 --position 250,190 --logical-screen 400x300",
               Pattern(60, 40, 32)),
      Gifsicle("GifsicleResizedOdd", "--resize 333x199 --interlace", Pattern(64, 48, 64)),
      Gifsicle("GifsicleNoise", "--careful", noise),
  };
}

// "" when alike, else where the first pixel differs.
std::string FirstDifference(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& expected) {
  // `at` points into `shown`; its distance from the start is the pixel number that is split into
  // column and row below.
  auto [at, _] = std::ranges::mismatch(shown, expected);
  if (at == shown.end()) return "";
  auto offset = at - shown.begin();
  return "first difference at x " + std::to_string(offset % 320) + ", y " + std::to_string(offset / 320);
}

class AgainstGiflib : public testing::TestWithParam<Source> {};

TEST_P(AgainstGiflib, ScreenAndColoursMatchGiflibsDecoding) {
  std::optional<std::string> file = GetParam().make();
  if (!file) GTEST_SKIP() << "the encoder for this file is not installed";
  // Stops before decoding when an encoder chose another version, since the reader would only
  // refuse that file.
  ASSERT_EQ(file->substr(0, 6), "GIF87a");
  gif_testing::GiflibPicture expected = gif_testing::DecodeWithGiflib(*file);
  gif_testing::Shown shown = gif_testing::RunShowGif(*file);
  // From here on the screen and the palette are those of a finished picture; after a refusal the
  // comparisons below would only add noise.
  ASSERT_TRUE(shown.Returned()) << shown.end->message;
  EXPECT_TRUE(shown.outsideScreenUntouched);
  // The expected screen is giflib's picture placed and cut to 320 x 200, so this covers position
  // and background as well as the decoded pixels.
  EXPECT_EQ(FirstDifference(shown.screen, gif_testing::ExpectedScreen(expected)), "");
  EXPECT_EQ(shown.dac, gif_testing::ExpectedDac(expected));
}

INSTANTIATE_TEST_SUITE_P(LzwRaster, AgainstGiflib, testing::ValuesIn(Sources()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
