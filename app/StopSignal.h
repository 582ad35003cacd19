// SIGINT and SIGTERM as a request to stop: the loops finish their frame, then return, so the log
// and the progress store are closed as on any other exit.
#pragma once

namespace app {

// Installs the handlers (and keeps SDL from installing its own, which would turn the signals into
// window events that a headless run never reads). Call once, before anything starts SDL.
void installStopSignals();
// The signal that asked to stop, or 0.
int stopSignal();
// "SIGTERM" / "SIGINT".
const char* stopSignalName(int signal);

}  // namespace app
