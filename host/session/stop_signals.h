#pragma once

namespace host {

// Every signal whose default ends the process and that a process can catch
// (a fault the kernel raised keeps its default): each asks the show to stop.
// The handler only notes the first one; each show session looks for it at the
// display frames and ends the program through its end, with every output
// finished. A second one of the same signal ends the process at once. A signal
// that the process was started with ignored (nohup, a shell's trap '') stays
// ignored. SIGPIPE is ignored, so that a closed standard error changes no status.
void CatchStopSignals();

// Before a module's runtime takes the signals over: they wait, blocked, until
// its CatchStopSignals, and one this runtime caught is sent again to be heard there.
void HoldStopSignals();

// The stop signal caught, or 0.
int StopSignal();

// Puts back the default actions, so that a signal that comes after the last
// look at StopSignal() still ends the process by itself.
void StopCatchingSignals();

// The status the process ends with, given the one its show ended with: a stop
// signal caught at any moment gives 128 + N, a lost output turns a show that
// ended well into kOutputFailed.
int ExitStatus(int showStatus);

// A module's last word: a module holds the signal state of its own runtime, so
// it puts back the default actions and counts a signal it caught itself before
// the program takes over again.
inline int LeaveModule(int status) {
  StopCatchingSignals();
  return ExitStatus(status);
}

}  // namespace host
