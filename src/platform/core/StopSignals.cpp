#include "platform/core/StopSignals.h"

#include <csignal>
#include <cstdlib>

namespace platform {

namespace {

volatile std::sig_atomic_t g_received = 0;

void OnSignal(int signal) {
  g_received = signal;
}

}  // namespace

void StopSignals::Install() {
  // SDL would otherwise put its own handlers in place when it starts, turning the signals into a quit event
  // that only a run with a window ever reads.
  setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;  // the second signal takes the default action
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

int StopSignals::Received() {
  return g_received;
}

const char* StopSignals::Name(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    default:
      return "a signal";
  }
}

}  // namespace platform
