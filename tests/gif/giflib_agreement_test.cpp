// The screen and the DAC after ShowGif must be what giflib reads from the same
// file, cut to the screen: for files from our encoder, from ImageMagick's convert
// and gifsicle (made here when installed, skipped otherwise) and the committed picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "tests/gif/fixtures.h"
#include "tests/gif/giflib_decode.h"
#include "tests/gif/show_run.h"
#include "tests/support/capture.h"

namespace {

using testing_support::ReadWholeFile;

namespace fs = std::filesystem;
using gif_testing::Pattern;

using Maker = std::function<std::optional<std::string>()>;  // none when a tool it needs is missing

// One file to compare. `source` is filled only for our own encoder's pictures; where it is present
// the test first checks that giflib reads those very pixels back.
struct Case {
  std::string name;
  // Called from the test body, so building the list of cases neither encodes a picture nor starts
  // a tool.
  Maker make;
  std::optional<std::vector<uint8_t>> source = {};  // the pixels our encoder was given
};

// Keeps the whole source picture out of the test listing and failure output.
void PrintTo(const Case& test, std::ostream* out) { *out << test.name; }

// Runs the tool with `arguments` in a scratch directory that holds `input` as in.gif
// (when given) and returns the out.gif it writes.
std::optional<std::string> ToolOutput(const std::string& tool, const std::string& arguments,
                                      const std::optional<std::string>& input = std::nullopt) {
  // An empty path stands for a tool that is not installed; none travels up through the maker and
  // ends as a skipped test.
  if (tool.empty()) return std::nullopt;
  // The process id keeps test processes running side by side apart, and the counter keeps the runs
  // within one process apart.
  static std::atomic<int> runs = 0;
  fs::path dir = fs::temp_directory_path() /
                 ("vorl-gif-tool-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
  fs::create_directories(dir);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the tool opens in.gif.
  if (input) std::ofstream(dir / "in.gif", std::ios::binary) << *input;
  // Changing directory first lets the arguments name in.gif and out.gif without a path. The
  // directory and the tool are quoted, but the arguments are not, because the shell has to split
  // them into words.
  std::string command = "cd '" + dir.string() + "' && '" + tool + "' " + arguments + " 2>&1";
  // Throwing, rather than returning none, makes an installed tool that fails count as a test
  // failure and not as a skip.
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + tool + " " + arguments);
  // The bytes have to be in memory before the next line deletes the directory.
  std::string out = ReadWholeFile(dir / "out.gif");
  fs::remove_all(dir);
  return out;
}

// The closure holds its own copy of the picture, which therefore outlives the list-building
// function that made it.
Maker Encoding(gifenc::Picture picture) {
  return [picture] { return std::optional(gif_testing::Encoded(picture)); };
}

Maker Converted(std::string arguments) {
  // The GIF87: prefix asks convert for version 87a, the only signature that the reader accepts.
  return [arguments] { return ToolOutput(VORL_CONVERT, arguments + " GIF87:out.gif"); };
}

// The same picture feeds the encoder and the later comparison, so its pixels must be final when
// this is called.
Case Ours(std::string name, gifenc::Picture picture) {
  return {std::move(name), Encoding(picture), picture.pixels};
}

template <typename Change>
Case Ours(std::string name, gifenc::Picture picture, Change change) {
  // The change comes before the picture is handed on, so `source` holds the changed pixels. For
  // oneColour that means a picture filled with 1, not the original pattern.
  change(picture);
  return Ours(std::move(name), std::move(picture));
}

Case Convert(std::string name, std::string arguments) {
  return {std::move(name), Converted(std::move(arguments))};
}

// gifsicle reworks a file from our encoder or from convert.
Case Gifsicle(std::string name, std::string options, Maker input) {
  return {std::move(name), [options, input]() -> std::optional<std::string> {
            std::string gifsicle = VORL_GIFSICLE;
            // The tool is checked first, so convert is not run for an input that nobody could use.
            // The input itself can be none too, when gifsicle is installed and convert is not.
            std::optional<std::string> in = gifsicle.empty() ? std::nullopt : input();
            if (!in) return std::nullopt;
            return ToolOutput(gifsicle, options + " in.gif -o out.gif", in);
          }};
}

std::vector<Case> Cases() {
  auto interlace = [](gifenc::Picture& p) { p.interlaced = true; };
  auto fullDictionaryKept = [](gifenc::Picture& p) { p.lzw.clearWhenFull = false; };
  // Runs after Pattern has chosen the code size, so the raster stays that of a 16-colour picture;
  // only the table disappears.
  auto noGlobalTable = [](gifenc::Picture& p) { p.colours.clear(); };
  // Long strings: they end rows, cross them, and outrun narrow ones.
  auto oneColour = [](gifenc::Picture& p) { std::ranges::fill(p.pixels, 1); };
  auto oneColourInterlaced = [](gifenc::Picture& p) { std::ranges::fill(p.pixels, 1), p.interlaced = true; };
  gifenc::Picture noise = Pattern(320, 200, 256, 7);
  // Hashes the pixel number: the product is shifted right by 13 and the cast keeps the low eight
  // bits. Pixel 0 is 0 and pixel 1 is 2654435761 >> 13 = 324027, which leaves 187. Neighbours have
  // little in common, so strings stay short and the dictionary fills quickly, which the banded
  // patterns do far less.
  for (size_t i = 0; i < noise.pixels.size(); ++i)
    noise.pixels[i] = static_cast<uint8_t>((i * i * 2654435761u) >> 13);
  // Shared by a convert case and several gifsicle cases, so those start from the same picture: 100
  // x 60 pixels at column 10, row 20. The fixed seed keeps the fractal the same from run to run.
  const std::string fractalPlaced = "-seed 3 -size 100x60 plasma:fractal -colors 200 -page 320x200+10+20";
  // Names become test names and must be unique. Placement decides what is visible:
  // LargerEverywhere at -13, -9 shows columns 13 to 332 and rows 9 to 208, so no background
  // remains, while PastBottomRight at 300, 190 shows only 20 x 10 of its 60 x 40 pixels. The
  // interlaced picture of five rows sends them as 0, 4, 2, 1, 3, and the one of two rows has
  // nothing in its second and third passes. A twelve-bit code takes a byte and a half, so two-byte
  // sub-blocks split many codes across a block boundary.
  return {
      // Our encoder: the image against the screen's edges.
      Ours("FullScreen", Pattern(320, 200, 256)),
      Ours("HundredByFiftyAt10And20", Pattern(100, 50, 16),
           [](auto& p) { p.left = 10, p.top = 20, p.background = 3; }),
      Ours("Wider400x10", Pattern(400, 10, 64)),
      Ours("Wider400x100", Pattern(400, 100, 64)),
      Ours("Wider5000x40", Pattern(5000, 40, 256)),
      Ours("WiderInterlaced3001x45LeftOfTheScreen", Pattern(3001, 45, 16),
           [](auto& p) { p.interlaced = true, p.left = -700, p.top = 3; }),
      Ours("Taller320x240", Pattern(320, 240, 32)),
      Ours("Taller90x240", Pattern(90, 240, 16)),
      Ours("OneColourTaller", Pattern(320, 230, 2), oneColour),
      Ours("OneColourNarrow20x50", Pattern(20, 50, 2), oneColour),
      Ours("OneColour64x40At256And170", Pattern(64, 40, 4),
           [](auto& p) { std::ranges::fill(p.pixels, 1), p.left = 256, p.top = 170; }),
      Ours("LargerEverywhere", Pattern(350, 230, 256),
           [](auto& p) { p.left = -13, p.top = -9, p.background = 3; }),
      Ours("AboveAndLeft", Pattern(60, 40, 16), [](auto& p) { p.left = -10, p.top = -5; }),
      Ours("PastBottomRight", Pattern(60, 40, 16), [](auto& p) { p.left = 300, p.top = 190; }),
      Ours("OneByOne", Pattern(1, 1, 2)),
      Ours("Column1x200", Pattern(1, 200, 4)),
      Ours("Odd3x7", Pattern(3, 7, 4)),
      Ours("TwoColoursOdd7x3", Pattern(7, 3, 2)),
      // Interlaced: whole passes, short ones and empty ones.
      Ours("InterlacedFullScreen", Pattern(320, 200, 256), interlace),
      Ours("Interlaced64x100At30And50", Pattern(64, 100, 16),
           [](auto& p) { p.interlaced = true, p.left = 30, p.top = 50; }),
      Ours("Interlaced100x100At10And50", Pattern(100, 100, 16),
           [](auto& p) { p.interlaced = true, p.left = 10, p.top = 50, p.background = 3; }),
      Ours("Interlaced7x5", Pattern(7, 5, 8), interlace),
      Ours("Interlaced13x9", Pattern(13, 9, 8), interlace),
      Ours("Interlaced1x200", Pattern(1, 200, 4), interlace),
      Ours("Interlaced11x13At300And1", Pattern(11, 13, 4),
           [](auto& p) { p.interlaced = true, p.left = 300, p.top = 1, p.background = 3; }),
      Ours("InterlacedFiveRowsAtTheBottom", Pattern(9, 5, 8),
           [](auto& p) { p.interlaced = true, p.top = 195, p.background = 3; }),
      Ours("OneColourInterlacedFullScreen", Pattern(320, 200, 4), oneColourInterlaced),
      Ours("OneColourInterlacedNarrow9x40", Pattern(9, 40, 2), oneColourInterlaced),
      Ours("OneColourInterlaced37x23At290And170", Pattern(37, 23, 4),
           [](auto& p) { std::ranges::fill(p.pixels, 1), p.interlaced = true, p.left = 290, p.top = 170; }),
      // Every minimum code size.
      Ours("CodeSize2Of57x31", Pattern(57, 31, 4)),
      Ours("CodeSize2Of33x17", Pattern(33, 17, 4)),
      Ours("CodeSize3Of57x31", Pattern(57, 31, 8)),
      Ours("CodeSize3Of64x64", Pattern(64, 64, 8)),
      Ours("CodeSize5Of57x31", Pattern(57, 31, 32)),
      Ours("CodeSize5Of100x30", Pattern(100, 30, 32)),
      Ours("CodeSize6Of128x90", Pattern(128, 90, 64)),
      Ours("CodeSize7Of57x31", Pattern(57, 31, 128)),
      Ours("CodeSize7Of200x120", Pattern(200, 120, 128)),
      Ours("CodeSize8FewColours", Pattern(57, 31, 4), [](auto& p) { p.lzw.minimumCodeSize = 8; }),
      // Sub-blocks and the code stream's clears.
      Ours("SubBlocksOf1In40x30", Pattern(40, 30, 16), [](auto& p) { p.subBlockSize = 1; }),
      Ours("SubBlocksOf1In50x40", Pattern(50, 40, 32), [](auto& p) { p.subBlockSize = 1; }),
      Ours("SubBlocksOf7", Pattern(40, 30, 16), [](auto& p) { p.subBlockSize = 7; }),
      Ours("SubBlocksOf8", Pattern(40, 30, 16), [](auto& p) { p.subBlockSize = 8; }),
      Ours("SubBlocksOf9", Pattern(40, 30, 16), [](auto& p) { p.subBlockSize = 9; }),
      Ours("SubBlocksOf2WithTwelveBitCodes", noise, [](auto& p) { p.subBlockSize = 2; }),
      Ours("SubBlocksOf254In320x200", Pattern(320, 200, 256), [](auto& p) { p.subBlockSize = 254; }),
      Ours("SubBlocksOf254In50x40", Pattern(50, 40, 32), [](auto& p) { p.subBlockSize = 254; }),
      Ours("ClearCodesIn320x200", Pattern(320, 200, 256),
           [](auto& p) { p.lzw.clearAt = {1, 2, 3, 100, 101, 5000, 63999}; }),
      Ours("ClearCodesIn90x60", Pattern(90, 60, 16),
           [](auto& p) { p.lzw.clearAt = {1, 2, 17, 500, 501, 4000}; }),
      Ours("NoiseClearedWhenFull", noise),
      Ours("FullDictionaryKept", Pattern(320, 200, 256, 9), fullDictionaryKept),
      Ours("FullDictionaryKeptSmallCodes", Pattern(320, 200, 4), fullDictionaryKept),
      Ours("FullDictionaryKeptOnNoise", noise, fullDictionaryKept),
      // giflib's DGifSlurp reads one byte too many after an extension without sub-blocks:
      // those are left to the reader's own tests.
      Ours("Extensions", Pattern(40, 30, 16),
           [](auto& p) {
             // The second extension has a sub-block of the largest length, 255, followed by one of
             // a single byte, so skipping it means following each length byte up to the
             // terminator.
             p.extensions = {{0xFE, {"made by us"}}, {1, {std::string(255, 'x'), "y"}}};
           }),
      Ours("NoGlobalTable40x30", Pattern(40, 30, 16), noGlobalTable),
      Ours("NoGlobalTable37x21", Pattern(37, 21, 16), noGlobalTable),
      {"OurPicture", [] { return std::optional(ReadWholeFile("data/kr-z12.gif")); }},
      // ImageMagick's convert.
      Convert("ConvertFractal320x200", "-seed 3 -size 320x200 plasma:fractal -colors 256"),
      Convert("ConvertFractalSixteenColours33x17", "-seed 5 -size 33x17 plasma:fractal -colors 16"),
      Convert("ConvertCheckerboard", "-size 41x23 pattern:checkerboard -monochrome"),
      Convert("ConvertFractalInterlaced320x200",
              "-seed 7 -size 320x200 plasma:fractal -colors 256 -interlace GIF"),
      Convert("ConvertFractalInterlaced7x5", "-seed 8 -size 7x5 plasma:fractal -colors 8 -interlace GIF"),
      Convert("ConvertGradientTaller", "-size 320x240 gradient:navy-snow -colors 64"),
      Convert("ConvertFractalWider", "-seed 9 -size 400x120 plasma:fractal -colors 200"),
      Convert("ConvertFractalPlaced", fractalPlaced),
      Convert("ConvertRose", "rose:"),
      Convert("ConvertRoseInterlaced", "rose: -interlace GIF"),
      Convert("ConvertRoseMonochrome", "rose: -monochrome"),
      Convert("ConvertRoseSixteenColoursAtTheCorner", "rose: -colors 16 -page 320x200+290+180"),
      Convert("ConvertPlasmaInterlacedAt10And50",
              "-seed 2 -size 100x100 plasma: -colors 64 -interlace GIF -page +10+50"),
      Convert("ConvertPlasmaFullScreen", "-seed 3 -size 320x200 plasma:"),
      Convert("ConvertPlasmaWideInterlaced", "-seed 4 -size 400x190 plasma: -interlace GIF"),
      Convert("ConvertPlasmaTall", "-seed 5 -size 100x240 plasma:"),
      Convert("ConvertOnePixel", "-size 1x1 xc:red"),
      Convert("ConvertTinyInterlaced", "-size 3x2 gradient:blue-yellow -interlace GIF"),
      // gifsicle, on convert's placed fractal and on our pictures.
      Gifsicle("GifsicleInterlacedFromConvert", "--interlace", Converted(fractalPlaced)),
      Gifsicle("GifsicleMovedFromConvert", "--position 215,150", Converted(fractalPlaced)),
      Gifsicle("GifsicleSixteenColoursFromConvert", "-k 16", Converted(fractalPlaced)),
      Gifsicle("GifsicleCroppedFromConvert", "--crop 5,5+50x40", Converted(fractalPlaced)),
      Gifsicle("GifsicleLargeScreenFromConvert", "--interlace --logical-screen 640x480",
               Converted("-seed 4 -size 320x200 plasma:fractal -colors 256")),
      Gifsicle("GifsicleInterlacedFromOurs", "--interlace", Encoding(Pattern(320, 200, 256, 3))),
      Gifsicle("GifsicleSixteenColoursFromOurs", "--colors 16", Encoding(Pattern(150, 100, 256, 4))),
      Gifsicle("GifsicleCroppedAndPlacedFromOurs",
               "--crop 5,7+33x17 --position 250,190 --logical-screen 400x300", Encoding(Pattern(60, 40, 32))),
      Gifsicle("GifsicleResizedOddFromOurs", "--resize 333x199 --interlace", Encoding(Pattern(64, 48, 64))),
      Gifsicle("GifsicleNoiseFromOurs", "--careful", Encoding(noise)),
  };
}

// "" when alike, else where the first pixel differs.
std::string FirstDifference(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& expected) {
  // The comparison stops at the first unequal pair or at the end of the shorter vector, so
  // reaching the end of `shown` counts as alike.
  auto [at, _] = std::ranges::mismatch(shown, expected);
  if (at == shown.end()) return "";
  auto offset = at - shown.begin();
  // Turns the offset into screen coordinates with rows of 320 pixels: offset 6410 is x 10, y 20.
  return "first difference at x " + std::to_string(offset % 320) + ", y " + std::to_string(offset / 320);
}

class GiflibAgreement : public testing::TestWithParam<Case> {};

TEST_P(GiflibAgreement, ScreenAndDacMatchGiflib) {
  std::optional<std::string> file = GetParam().make();
  if (!file) GTEST_SKIP() << "ImageMagick or gifsicle is not installed";
  // The reader refuses other versions, so a tool that wrote GIF89a is reported here, before its
  // file could look like a decoding failure.
  ASSERT_EQ(file->substr(0, 6), "GIF87a");
  gif_testing::GiflibPicture giflib = gif_testing::DecodeWithGiflib(*file);
  if (GetParam().source) {
    // Compares the whole picture, before any cutting to the screen. A mismatch means that the
    // encoder, not the reader, produced something else, and the test stops there. Interlaced
    // pictures pass through here as well, so giflib's pixels have to be in top-to-bottom order by
    // now.
    ASSERT_EQ(giflib.pixels, *GetParam().source) << "our encoder wrote something else";
  }
  gif_testing::Shown shown = gif_testing::RunShowGif(*file);
  // The message is evaluated only when the assertion fails, which is when the run did not return
  // and `end` is set.
  ASSERT_TRUE(shown.Returned()) << shown.end->message;
  // Matters most for images that reach past an edge, where a missed cut would write outside the
  // 64000 bytes while the visible part still looked right.
  EXPECT_TRUE(shown.outsideScreenUntouched);
  // Comparing the description with an empty string makes a failure name one position instead of
  // printing two whole screens.
  EXPECT_EQ(FirstDifference(shown.screen, gif_testing::ExpectedScreen(giflib)), "");
  // For files without a global table this also checks that the palette was left as giflib_decode's
  // expectation has it.
  EXPECT_EQ(shown.dac, gif_testing::ExpectedDac(giflib));
}

INSTANTIATE_TEST_SUITE_P(Files, GiflibAgreement, testing::ValuesIn(Cases()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
