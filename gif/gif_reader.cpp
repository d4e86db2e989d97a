/*
 * Decodes the picture file to the screen in one pass from front to back. Each step starts where
 * the last one left the file, so the calls in DrawGif must keep the order of the file's parts.
 * What they read stays in shared variables for the later steps, and `currentByte` holds just the
 * latest byte, so it must be used before the next read. A file that is refused ends the program
 * from within the step that finds it, so no step returns a status.
 */
#include "gif/gif_reader.h"

#include <string_view>

#include "gif/byte_reader.h"
#include "gif/lzw_raster.h"
#include "gif/raster_output.h"
#include "gif/screen_setup.h"
#include "intro/waits.h"
#include "platform/files.h"
#include "platform/load_image.h"
#include "platform/program_end.h"
#include "platform/screen.h"

namespace gif {
namespace {

// What the descriptors give that only the reader looks at.
struct ReaderState {
  int16_t screenWidth = 0, screenHeight = 0;
  int16_t colourCount = 0;
  int16_t imageWidth = 0, imageHeight = 0;
};
ReaderState reader;
platform::LoadImageEntry readerEntry{reader};
int16_t &screenWidth = reader.screenWidth, &screenHeight = reader.screenHeight;
int16_t& colourCount = reader.colourCount;
int16_t &imageWidth = reader.imageWidth, &imageHeight = reader.imageHeight;

constexpr std::string_view kSignature = "GIF87a";
constexpr int16_t kImageSeparator = 44;
constexpr int16_t kExtensionIntroducer = 33;
constexpr int16_t kHasColourTable = 128;
constexpr int16_t kTableSizeBits = 7;
constexpr int16_t kInterlacedBit = 64;
constexpr size_t kLongestSubBlock = 255;
constexpr size_t kLargestColourTable = 3 * 256;

void ReadSignature() {
  // A file shorter than the signature reads as zeros past its end and so fails the comparison too.
  FillFrom(byteBuffer, static_cast<int16_t>(kSignature.size()));
  if (byteBuffer != kSignature) FailWithMessage("Not a GIF87a file.");
}

void ReadScreenDescriptor() {
  screenWidth = ReadInt16(pictureFile);
  screenHeight = ReadInt16(pictureFile);
  ReadFileByte();
  // The low three bits give the table size: 0 makes 2 colours, 7 makes 256.
  colourCount = static_cast<int16_t>(2 << (currentByte & kTableSizeBits));
  // -1 stands for true: DrawGif reads a table only when this is 0.
  noGlobalTable = (currentByte & kHasColourTable) == 0 ? -1 : 0;
  ReadFileByte();
  backgroundIndex = currentByte;
  ReadFileByte();
  if (currentByte != 0) FailWithMessage("Bad screen descriptor.");
}

void SkipExtension() {
  ReadFileByte();  // the label: every kind is skipped alike
  int16_t length;
  do {
    ReadFileByte();
    length = currentByte;
    FillFrom(byteBuffer, length);
  } while (length != 0);
}

void SkipToImage() {
  for (;;) {
    ReadFileByte();
    if (currentByte == kImageSeparator) return;
    // This also stops the search in a file without an image, as the zeros read past its end match
    // neither marker.
    if (currentByte != kExtensionIntroducer) FailWithMessage("Unknown extension type.");
    SkipExtension();
  }
}

void ReadImageDescriptor() {
  imageLeft = ReadInt16(pictureFile);
  imageTop = ReadInt16(pictureFile);
  imageWidth = ReadInt16(pictureFile);
  imageHeight = ReadInt16(pictureFile);
  // Right and bottom lie one past the last column and row: left 10 and width 300 give 310.
  imageRight = static_cast<int16_t>(imageLeft + imageWidth);
  imageBottom = static_cast<int16_t>(imageTop + imageHeight);
  ReadFileByte();
  if ((currentByte & kHasColourTable) != 0) FailWithMessage("Can't handle local colormaps.");
  // Holds 64 or 0, so it is to be tested against zero, not compared with 1.
  interlaced = static_cast<int16_t>(currentByte & kInterlacedBit);
}

// From the minimum code size in `currentByte`: decoder set-up, screen mode,
// palette and background, then the decoding up to one of its three ends.
void DecodeImage() {
  // Wider codes would index past the tables, and a row without columns never ends.
  bool drawable = currentByte < kWidestCode && imageWidth > 0;
  if (drawable) SetUpDecoder();
  // Runs for a picture that cannot be drawn too, which then ends without any decoding.
  SetUpScreen();
  if (drawable) DecodeRaster();
}

}  // namespace

void DrawGif() {
  // Room for the longest sub-block and the largest table up front keeps the later reads from
  // growing these strings.
  byteBuffer.reserve(kLongestSubBlock);
  colourTable.reserve(kLargestColourTable);
  ClearScreen();
  pictureFile = OpenFile(gif::kPictureName);
  ReadSignature();
  ReadScreenDescriptor();
  // Three bytes a colour, at most 768, directly after the screen descriptor. Without a table
  // nothing is read, and the next byte already belongs to the search for the image.
  if (noGlobalTable == 0) FillFrom(colourTable, static_cast<int16_t>(3 * colourCount));
  SkipToImage();
  ReadImageDescriptor();
  ReadFileByte();  // the LZW minimum code size
  DecodeImage();
}

}  // namespace gif

void ShowGif() {
  constexpr double kHoldSeconds = 6.0;
  gif::DrawGif();
  // Reached only when DrawGif returns: a refused file ends the program before the hold.
  WaitSeconds(kHoldSeconds);
}
