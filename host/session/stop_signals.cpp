#include "host/session/stop_signals.h"

#include <pthread.h>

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

// Every signal from 1 to 31 whose default ends the process, but KILL, which
// cannot be caught, and PIPE, which is ignored.
constexpr int kStopSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                                SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

volatile std::sig_atomic_t gCaught = 0;

bool IsFault(int signal) {
  return signal == SIGILL || signal == SIGTRAP || signal == SIGBUS || signal == SIGFPE || signal == SIGSEGV ||
         signal == SIGSYS;
}

// A fault the kernel raised (a bad address, a bad instruction) cannot be run
// past: its default ends the process. One sent by a process asks to stop.
void NoteSignal(int signal, siginfo_t* info, void*) {
  if (IsFault(signal) && info && info->si_code > 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  if (gCaught == 0) gCaught = signal;
}

void Handle(int signal, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void SetDefault(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

// The signals the process was started with ignored (nohup, a shell's trap ''),
// as the first look in this runtime found them.
struct Ignored {
  bool at[NSIG] = {};
  Ignored() {
    for (int signal : kStopSignals) {
      struct sigaction current {};
      at[signal] = sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
    }
  }
};

const Ignored& IgnoredAtStart() {
  static const Ignored ignored;
  return ignored;
}

}  // namespace

void CatchStopSignals() {
  const Ignored& ignored = IgnoredAtStart();
  std::signal(SIGPIPE, SIG_IGN);
  for (int signal : kStopSignals)
    if (!ignored.at[signal]) Handle(signal, NoteSignal);
  sigset_t set = StopSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void HoldStopSignals() {
  sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // Pending, it reaches the next runtime's handler the moment that one listens.
  if (int signal = gCaught) std::raise(signal);
}

int StopSignal() {
#ifdef __EMSCRIPTEN__
  if (gCaught == 0) gCaught = vorl_pending_signal();
#endif
  return gCaught;
}

void StopCatchingSignals() {
  const Ignored& ignored = IgnoredAtStart();
  for (int signal : kStopSignals)
    if (!ignored.at[signal]) SetDefault(signal);
}

int ExitStatus(int showStatus) {
  if (int signal = StopSignal()) return 128 + signal;
  return showStatus == 0 && AnyOutputFailed() ? kOutputFailed : showStatus;
}

}  // namespace host
