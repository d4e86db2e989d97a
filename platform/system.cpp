#include "platform/system.h"

#include "platform/files.h"
#include "platform/program_end.h"
#include "platform/timeline.h"

namespace platform {
namespace {

DosSettings gDos;
std::function<void()> gKeyWaitListener;
std::function<void(std::string_view, bool)> gMissingFileListener;

}  // namespace

void Boot(machine::Machine& pc, DosSettings settings) {
  CloseAllFiles();
  SetFileCloser(CloseAllFiles);
  gBootedPc = &pc;
  gDos = std::move(settings);
  gKeyWaitListener = nullptr;
  gMissingFileListener = nullptr;
  ResetScreenState();
}

const DosSettings& Dos() { return gDos; }

void SetKeyWaitListener(std::function<void()> listener) { gKeyWaitListener = std::move(listener); }

void NotifyKeyWait() {
  if (gKeyWaitListener) gKeyWaitListener();
}

void SetMissingFileListener(std::function<void(std::string_view, bool)> listener) {
  gMissingFileListener = std::move(listener);
}

void NotifyMissingFile(std::string_view name, bool made) {
  if (gMissingFileListener) gMissingFileListener(name, made);
}

void RestoreStartMode() {
  if (Pc().video.Mode() == machine::VideoMode::Text80x25) return;
  Charge(Pc().speed.modeSet);
  Pc().video.SetMode(machine::VideoMode::Text80x25);
  ResetScreenState();
  timeline::Record("mode", {{"mode", "03h"}});
}

}  // namespace platform
