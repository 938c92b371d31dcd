#pragma once

#include <functional>

namespace platform {

// Work handed from other threads to the main thread, run by the Application at the start of each frame.
class MainThread {
 public:
  static void Post(std::function<void()> task);
  // Runs everything posted so far, in posting order; main thread only.
  static void Drain();
};

}  // namespace platform
