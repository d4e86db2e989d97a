#pragma once

#include <string>
#include <string_view>

#include "platform/machine/clock.h"

// Closed, Signal, DisplayLost and Stopped are the host's: the viewer, the system
// or the moment the command line named for it stopped the show.
enum class EndReason { Normal, Escape, Message, Fatal, Closed, Signal, DisplayLost, Stopped };

// Thrown by the program end and caught by the host that runs the program: the
// one way out of the program other than returning from it.
struct ProgramEnded {
  EndReason reason;
  std::string message;  // the failure or fatal message, if any
  int signal = 0;       // the signal that stopped the show, for Signal
  machine::Nanos at{};  // the show time of the end
  int HostStatus() const;
  std::string_view ReasonName() const;
};

// The timeline's last record: how the show ended and the status the process
// ends with, which its host knows only once every output is finished.
void RecordEnd(const ProgramEnded& end, int status);

// What the program end closes first. Boot gives it the file service's: the files
// report their own faults through the program end, which knows nothing of them.
void SetFileCloser(void (*closeAllFiles)());

// Closes every open file, puts back the display mode of the start, and leaves.
[[noreturn]] void EndProgram(EndReason reason = EndReason::Normal, std::string message = {});
[[noreturn]] void EndBySignal(int signal);

// The program's own failure report: the message at the cursor, a line end, the end.
[[noreturn]] void FailWithMessage(std::string_view message);

// The platform's fatal error report for a value outside a service's range.
[[noreturn]] void IllegalFunctionCall(std::string_view detail);
[[noreturn]] void FatalError(std::string_view message, std::string_view detail);
