#include "host/session/stop_signals.h"

#include <csignal>

#include "host/files/output_file.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Under node the launcher hears the signals and notes the first in shared memory.
// clang-format off
EM_JS(int, vorl_pending_signal, (), {
  if (!Module.pendingSignal) {
    const threads = typeof require === 'function' ? require('worker_threads') : null;
    const given = threads && threads.workerData && threads.workerData.pending;
    Module.pendingSignal = given || new Int32Array(1);
  }
  return Atomics.load(Module.pendingSignal, 0);
});
// clang-format on
#endif

namespace host {
namespace {

constexpr int kStopSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,
                                SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ};

volatile std::sig_atomic_t gCaught = 0;

void NoteSignal(int signal) {
  if (gCaught == 0) gCaught = signal;
}

bool IgnoredAtStart(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void Handle(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// Only the signals this process took over: those ignored at its start are left so.
bool gCatching[NSIG] = {};

}  // namespace

void CatchStopSignals() {
  Handle(SIGPIPE, SIG_IGN, 0);
  for (int signal : kStopSignals) {
    if (gCatching[signal] || IgnoredAtStart(signal)) continue;
    gCatching[signal] = true;
    Handle(signal, NoteSignal, SA_RESETHAND | SA_RESTART);
  }
}

int StopSignal() {
#ifdef __EMSCRIPTEN__
  if (gCaught == 0) gCaught = vorl_pending_signal();
#endif
  return gCaught;
}

void StopCatchingSignals() {
  for (int signal : kStopSignals)
    if (gCatching[signal]) Handle(signal, SIG_DFL, 0);
}

int ExitStatus(int showStatus) {
  if (int signal = StopSignal()) return 128 + signal;
  return showStatus == 0 && AnyOutputFailed() ? kOutputFailed : showStatus;
}

}  // namespace host
