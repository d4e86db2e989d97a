/*
 * Holds the one machine the program runs on, its DOS settings and the host's two callbacks. Boot
 * points Pc() at the machine and turns the timeline to the run's listeners. Each Set function
 * stores a callback that the matching Notify function calls, or skips when it is empty.
 */
#include "platform/system.h"

#include "platform/files.h"
#include "platform/load_image.h"
#include "platform/program_end.h"
#include "platform/timeline.h"

namespace platform {
namespace {

DosSettings gDos;
timeline::Listeners gNobody;
// The host's listeners, set after each boot.
struct Listeners {
  std::function<void()> keyWait;
  std::function<void(std::string_view, bool)> missingFile;
};
Listeners gListeners;
LoadImageEntry listenersEntry{gListeners};

}  // namespace

void Boot(machine::Machine& pc, DosSettings settings, timeline::Listeners& heardBy) {
  LoadImageAfresh();
  SetFileCloser(CloseAllFiles);
  gBootedPc = &pc;
  gDos = std::move(settings);
  heardBy.Hear();
}

void Boot(machine::Machine& pc, DosSettings settings) { Boot(pc, std::move(settings), gNobody); }

const DosSettings& Dos() { return gDos; }

void SetKeyWaitListener(std::function<void()> listener) { gListeners.keyWait = std::move(listener); }

void NotifyKeyWait() {
  if (gListeners.keyWait) gListeners.keyWait();
}

void SetMissingFileListener(std::function<void(std::string_view, bool)> listener) {
  gListeners.missingFile = std::move(listener);
}

void NotifyMissingFile(std::string_view name, bool made) {
  if (gListeners.missingFile) gListeners.missingFile(name, made);
}

void RestoreStartMode() {
  if (Pc().video.Mode() == machine::VideoMode::Text80x25) return;
  // The switch's cost is booked first, so the record below is stamped with the time after it. A
  // screen already in text mode costs nothing and leaves no record.
  Charge(Pc().speed.modeSet);
  Pc().video.SetMode(machine::VideoMode::Text80x25);
  ResetScreenState();
  timeline::Record("mode", {{"mode", "03h"}});
}

}  // namespace platform
