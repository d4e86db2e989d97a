#pragma once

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

}  // namespace gif
