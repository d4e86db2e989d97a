#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

// The picture scene: "kr-z12.gif" from the current directory, decoded into the
// 320x200 256-colour screen with its own colours, then held for 6 seconds.
// Ends the program with a message when the file is not a GIF87a picture it takes.
void ShowGif();

namespace gif {

// ShowGif up to the last pixel, without the hold.
void DrawGif();

// The next byte of the file, into `currentByte`.
void ReadFileByte();
// The next byte of the image's raster data, crossing data sub-blocks, into `currentByte`.
inline void ReadBlockByte();
// Reads the next data sub-block into `byteBuffer`; an empty one is the platform's fatal error.
void StartDataSubBlock();

// The reader's state, which the decoder takes over once the image descriptor is read.
extern FileNumber pictureFile;
extern int16_t currentByte;
extern std::string byteBuffer;
extern int16_t screenWidth, screenHeight;
extern int16_t colourCount;
extern int16_t noGlobalTable;
extern int16_t backgroundIndex;
extern std::string colourTable;
extern int16_t imageLeft, imageTop, imageWidth, imageHeight;
extern int16_t imageRight, imageBottom;
extern int16_t interlaced;
extern int16_t blockLength, blockPosition;

inline void ReadBlockByte() {
  if (blockLength < blockPosition) StartDataSubBlock();
  currentByte = static_cast<uint8_t>(byteBuffer[static_cast<size_t>(blockPosition - 1)]);
  ++blockPosition;
}

}  // namespace gif
