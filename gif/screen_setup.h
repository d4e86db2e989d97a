#pragma once

#include <cstdint>
#include <string>

// The screen the picture is drawn on: the 320x200 256-colour mode with the file's
// colours and its background.
namespace gif {

struct ScreenSetupState {
  int16_t noGlobalTable = 0;  // -1 when the file brings no colours of its own
  int16_t backgroundIndex = 0;
  std::string colourTable;  // red, green, blue bytes of each entry, as stored
};
extern ScreenSetupState screenSetup;
inline int16_t& noGlobalTable = screenSetup.noGlobalTable;
inline int16_t& backgroundIndex = screenSetup.backgroundIndex;
inline std::string& colourTable = screenSetup.colourTable;

// The mode switch, the file's colours into the DAC, the background colour.
void SetUpScreen();

}  // namespace gif
