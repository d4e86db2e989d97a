#pragma once

namespace host {

// SIGINT and SIGTERM ask the show to stop. The handler only notes the signal;
// each show session looks for it at the display frames and ends the program
// through its end. A second signal before that ends the process at once.
void CatchStopSignals();

// The stop signal caught, or 0.
int StopSignal();

}  // namespace host
