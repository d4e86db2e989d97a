#pragma once

#include <cstdint>
#include <string>

// The screen the picture is drawn on: the 320x200 256-colour mode with the file's
// colours and its background.
namespace gif {

extern int16_t noGlobalTable;  // -1 when the file brings no colours of its own
extern int16_t backgroundIndex;
extern std::string colourTable;  // red, green, blue bytes of each entry, as stored

// The mode switch, the file's colours into the DAC, the background colour.
void SetUpScreen();

}  // namespace gif
