#pragma once

#include <cstdint>

// The LZW decoder of the picture's raster data, which stores each pixel straight
// into the 320x200 screen at the place the image descriptor gives.
namespace gif {

// The powers of two through which the code reader shifts.
void FillPowerTables();

// From the minimum code size in `currentByte`: decoder set-up, screen mode,
// palette and background, then the decoding up to one of its three ends.
void DecodeImage();

// The mode switch, the file's colours into the DAC, the background colour.
void SetUpScreen();

// The next code of `codeSize` bits, into `newCode`.
void ReadCode();
// Moves the output to the first column of the image's next row.
void NextScanLine();

// Set when the image descriptor is read.
extern int16_t interlacePass, rowStep;

}  // namespace gif
