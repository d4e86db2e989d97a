#include "gif/screen_setup.h"

#include "platform/load_image.h"
#include "platform/ports.h"
#include "platform/screen.h"

namespace gif {

ScreenSetupState screenSetup;

namespace {

platform::LoadImageEntry screenSetupEntry{screenSetup};

constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;

// The DAC takes 6 bits a colour; the file's 8-bit values lose their two low bits.
void LoadPalette() {
  OutPort(kDacReadIndex, 0);
  OutPort(kDacWriteIndex, 0);
  for (char colour : colourTable) OutPort(kDacData, static_cast<uint8_t>(static_cast<uint8_t>(colour) / 4));
}

}  // namespace

void SetUpScreen() {
  SetScreenMode(0x13);
  if (noGlobalTable == 0) LoadPalette();
  FillBox(0, 0, 319, 199, backgroundIndex);
}

}  // namespace gif
