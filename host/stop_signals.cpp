/*
 * A handler stores the number of a caught SIGINT or SIGTERM in a flag, which StopSignal() reads
 * back later, outside the handler.
 */
#include "host/stop_signals.h"

#include <csignal>

namespace host {
namespace {

volatile std::sig_atomic_t gCaught = 0;

void NoteSignal(int signal) { gCaught = signal; }

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() { return gCaught; }

}  // namespace host
