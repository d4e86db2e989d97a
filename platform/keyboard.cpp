/*
 * Takes key strokes from the machine's queue and charges show time for each try, so that a program
 * polling for a key still moves the clock on.
 */
#include "platform/keyboard.h"

#include "platform/system.h"

namespace {

std::string AsText(machine::KeyStroke stroke) {
  if (stroke.character != 0) return std::string(1, static_cast<char>(stroke.character));
  return std::string{'\0', static_cast<char>(stroke.scanCode)};
}

}  // namespace

std::string ReadKeyNoWait() {
  auto& pc = platform::Pc();
  platform::Charge(pc.speed.keyRead);
  auto stroke = pc.keys.Pop();
  return stroke ? AsText(*stroke) : std::string{};
}

std::string WaitForKey() {
  auto& pc = platform::Pc();
  if (pc.keys.Empty()) platform::NotifyKeyWait();
  for (;;) {
    platform::Charge(pc.speed.keyRead);
    // Only the character code is passed on: a key without one comes back as a single zero
    // character.
    if (auto stroke = pc.keys.Pop()) return std::string(1, static_cast<char>(stroke->character));
    // The BIOS halts until the next interrupt: nothing changes before the next event.
    pc.SkipUnwatchedFrames(pc.speed.keyRead);
    pc.clock.AdvanceTo(pc.clock.NextEventTime());
  }
}
