/*
 * Brings the program's endings together in End, which closes the files, restores the start mode,
 * stamps the show time and throws ProgramEnded. The failure reports build their message and go the
 * same way. Whoever catches the exception can turn it into an exit status, a reason name and the
 * closing timeline record.
 */
#include "platform/program_end.h"

#include "platform/screen.h"
#include "platform/system.h"
#include "platform/timeline.h"

int ProgramEnded::HostStatus() const {
  switch (reason) {
    case EndReason::Message: return 1;
    case EndReason::Fatal: return 2;
    // The shell's convention for a process ended by a signal: signal 2 gives 130.
    case EndReason::Signal: return 128 + signal;
    case EndReason::DisplayLost: return 69;
    default: return 0;
  }
}

std::string_view ProgramEnded::ReasonName() const {
  switch (reason) {
    case EndReason::Escape: return "escape";
    case EndReason::Message: return "message";
    case EndReason::Fatal: return "fatal";
    case EndReason::Closed: return "closed";
    case EndReason::Signal: return "signal";
    case EndReason::DisplayLost: return "display";
    case EndReason::Stopped: return "stopped";
    default: return "normal";
  }
}

namespace {

void (*gCloseAllFiles)() = nullptr;

[[noreturn]] void End(ProgramEnded end) {
  // No closer is set until SetFileCloser has been called, and the program may end before that.
  if (gCloseAllFiles) gCloseAllFiles();
  platform::RestoreStartMode();
  end.at = timeline::ShowTime();
  throw end;
}

}  // namespace

void RecordEnd(const ProgramEnded& end, int status) {
  timeline::Record("end", end.at, {{"reason", end.ReasonName()}, {"status", static_cast<long long>(status)}});
}

void SetFileCloser(void (*closeAllFiles)()) { gCloseAllFiles = closeAllFiles; }

void EndProgram(EndReason reason, std::string message) { End({reason, std::move(message)}); }

void EndBySignal(int signal) { End({EndReason::Signal, {}, signal}); }

void FailWithMessage(std::string_view message) {
  timeline::Record("message", {{"text", message}});
  // Has to be written before EndProgram, which does not return.
  WriteText(message, true);
  EndProgram(EndReason::Message, std::string(message));
}

void IllegalFunctionCall(std::string_view detail) { FatalError("Illegal function call", detail); }

void FatalError(std::string_view message, std::string_view detail) {
  std::string report(message);
  // Gives, for example, "Illegal function call (FillBox in the text mode)".
  if (!detail.empty()) report += " (" + std::string(detail) + ")";
  EndProgram(EndReason::Fatal, report);
}
