// ReadBlasterSettings on any text of the BLASTER variable.
#include <string>

#include "fuzz/fuzz_support.h"
#include "sound/blaster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static machine::Machine pc({12 * 3600, machine::SpeedModel::Fastest(), std::nullopt});
  std::string text(reinterpret_cast<const char*>(data), size);
  platform::Boot(pc, {fuzz::DosDirectory(), {{"BLASTER", text}}});
  // The channel is a global that outlives a run, so it is reset here to keep the check below from
  // seeing the last input's value.
  dmaChannel = 0;
  int16_t result = ReadBlasterSettings();
  fuzz::Require(result >= -255 && result <= 4095, "the port lies in -255 to 4095");
  // Zero and negative results are not held to a channel, and 203 is left to the check below.
  if (result > 0 && result != 203)
    fuzz::Require(dmaChannel >= 0 && dmaChannel <= 7, "a taken port has a channel 0 to 7");
  fuzz::Require(result != 203, "0CBh is refused");
  return 0;
}
