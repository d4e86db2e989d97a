#pragma once

#include <cassert>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace timeline {
class Listeners;
}

namespace platform {

struct DosSettings {
  std::filesystem::path currentDirectory = ".";
  std::map<std::string, std::string> environment;
};

// Puts the program's services onto a machine: DOS with its current directory
// and environment, and the video BIOS state of a fresh boot (text mode, 7 on 0).
// The program's records go to the run's listeners, or to none.
void Boot(machine::Machine& pc, DosSettings settings, timeline::Listeners& heardBy);
void Boot(machine::Machine& pc, DosSettings settings);
// Inline: every service asks for the machine, a few times a pixel row or a glyph.
inline machine::Machine* gBootedPc = nullptr;
inline machine::Machine& Pc() {
  assert(gBootedPc != nullptr && "the program runs only on a booted machine");
  return *gBootedPc;
}
const DosSettings& Dos();

inline void Charge(machine::Nanos cost) { Pc().clock.Advance(cost); }

// Called when the program starts waiting for a key with none in the buffer.
void SetKeyWaitListener(std::function<void()> listener);
// Called when the program opens a name that is not in the current directory,
// saying whether an empty file was made in its place.
void SetMissingFileListener(std::function<void(std::string_view name, bool made)> listener);

// For the program end: the state the services keep besides the machine's.
void ResetScreenState();
void RestoreStartMode();
void NotifyKeyWait();
void NotifyMissingFile(std::string_view name, bool made);

}  // namespace platform
