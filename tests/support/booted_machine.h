#pragma once

#include <filesystem>
#include <memory>

#include "platform/machine/machine.h"
#include "platform/program_end.h"
#include "platform/system.h"
#include "platform/timeline.h"
#include "tests/support/end_of.h"

namespace testing_support {

// A fresh machine with the program's services booted on it, at noon unless
// told, its records heard by its own listeners.
struct BootedMachine {
  explicit BootedMachine(machine::MachineConfig config = {}, platform::DosSettings dos = {})
      : pc(std::make_unique<machine::Machine>(config)) {
    platform::Boot(*pc, std::move(dos), *listeners);
  }
  machine::Machine& operator*() { return *pc; }
  machine::Machine* operator->() { return pc.get(); }
  std::unique_ptr<timeline::Listeners> listeners = std::make_unique<timeline::Listeners>();
  std::unique_ptr<machine::Machine> pc;
};

inline machine::MachineConfig FastMachine(double timeOfDay = 12 * 3600) {
  return {timeOfDay, machine::SpeedModel::Fastest()};
}

}  // namespace testing_support
