#pragma once

namespace platform {

// SIGTERM and SIGINT ask the run to end rather than killing it: the handler only notes the signal, and the
// game ends at the end of the frame on its normal way out, so everything pending is saved. A second signal
// ends the process at once, for a run that never comes round to look.
class StopSignals {
 public:
  static void Install();
  // The signal received since Install, or 0.
  static int Received();
  static const char* Name(int signal);
};

}  // namespace platform
