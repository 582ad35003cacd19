// The handler only records the signal; everything else happens on the main thread.
#include "app/StopSignal.h"

#include <csignal>

#include <SDL.h>

namespace app {

namespace {
volatile std::sig_atomic_t requested = 0;

extern "C" void onStopSignal(int signal) {
  requested = signal;
}
}  // namespace

void installStopSignals() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int stopSignal() {
  return requested;
}

const char* stopSignalName(int signal) {
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

}  // namespace app
