// gifenc: an indexed PNG as a GIF87a file, with the coding choices a test needs.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/gifenc/indexed_png.h"

namespace {

// "value/width value/width ..." as codes.
std::vector<gifenc::Code> ParseCodes(const std::string& text) {
  // Items are split at any whitespace, so "256/9 65/9 257/9" gives the codes {256, 9}, {65, 9} and
  // {257, 9}. A part without a number makes std::stoi throw, which main reports like every other
  // standard exception.
  std::vector<gifenc::Code> codes;
  std::istringstream in(text);
  for (std::string item; in >> item;) {
    auto slash = item.find('/');
    if (slash == std::string::npos) throw std::invalid_argument("a code is written value/width: " + item);
    codes.push_back({static_cast<uint16_t>(std::stoi(item.substr(0, slash))),
                     static_cast<uint8_t>(std::stoi(item.substr(slash + 1)))});
  }
  return codes;
}

// EncodeCodes rejects a minimum code size below 2, so a palette that needs fewer bits is still
// coded with 2.
int MinimumCodeSizeFor(const gifenc::Picture& picture) {
  return std::max(2, gifenc::TableBits(picture.colours.size()));
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"gifenc: writes an indexed PNG as a GIF87a file."};
  std::string input, output, codes;
  // The positions are held as int so that the range check sees the number before it is narrowed to
  // int16_t. A minimumCodeSize of 0 means the option was not given; the 2 to 8 check keeps 0 from
  // being typed.
  int minimumCodeSize = 0, left = 0, top = 0;
  size_t subBlock = 255;
  bool interlace = false, keepFullDictionary = false;
  uint8_t background = 0;
  std::vector<size_t> clearAt;
  app.add_option("input", input, "palette PNG")->required()->check(CLI::ExistingFile);
  app.add_option("output", output, "GIF file to write")->required();
  app.add_option("--left", left, "image position")->check(CLI::Range(-32768, 32767));
  app.add_option("--top", top, "image position")->check(CLI::Range(-32768, 32767));
  app.add_flag("--interlace", interlace, "store the rows in the four interlace passes");
  app.add_option("--background", background, "background colour index");
  app.add_option("--min-code-size", minimumCodeSize,
                 "LZW minimum code size, 2 to 8 (default: from the palette)")
      ->check(CLI::Range(2, 8));
  app.add_option("--sub-block", subBlock, "largest data sub-block")->check(CLI::Range(1, 255));
  app.add_option("--clear-at", clearAt, "pixel positions at which to clear the dictionary")->delimiter(',');
  app.add_flag("--keep-full-dictionary", keepFullDictionary,
               "go on with a full dictionary instead of clearing");
  app.add_option("--codes", codes, "raw codes \"value/width ...\" in place of the coded pixels");
  CLI11_PARSE(app, argc, argv);
  try {
    // The PNG supplies the size, pixels and colours, and the options then fill in the rest. It has
    // to be read first because the default code size depends on its palette.
    gifenc::Picture picture = gifenc::ReadIndexedPng(input);
    picture.left = static_cast<int16_t>(left);
    picture.top = static_cast<int16_t>(top);
    picture.interlaced = interlace;
    picture.background = background;
    picture.subBlockSize = subBlock;
    picture.lzw.clearAt = clearAt;
    picture.lzw.clearWhenFull = !keepFullDictionary;
    picture.lzw.minimumCodeSize = minimumCodeSize ? minimumCodeSize : MinimumCodeSizeFor(picture);
    if (!codes.empty()) picture.rawCodes = ParseCodes(codes);
    // The output is opened after the PNG and the raw codes have been read, so a failure in either
    // leaves an existing file as it was.
    std::ofstream out(output, std::ios::binary);
    out << gifenc::EncodeGif(picture);
    // A failed open also leaves the stream in a failed state, so this one test covers both opening
    // and writing, including bytes still buffered until the flush.
    if (!out.flush()) throw std::runtime_error("cannot write " + output);
  } catch (const std::exception& error) {
    std::cerr << "gifenc: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
