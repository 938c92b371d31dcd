#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/core/Application.h"

namespace bench {

// The slices of one frame, in the order the frame loop runs them. A system order's slice is its systems'
// hooks in every phase of the frame; the program's slice includes the autoplay bot. The others are the
// scene's own work between the systems' phases.
enum class FrameSlice : std::uint8_t {
  Window,  // work handed to the main thread, log delivery, the event pump
  Input,
  Ui,
  FixedUpdate,  // pending starts and the FixedUpdate hooks of every fixed step
  Physics,      // the physics steps, then their trigger and collision callbacks
  Update,       // pending starts, Update hooks and the routines on the engine scheduler
  Timeline,
  Animator,
  FullBodyIk,
  LateUpdate,
  CameraRig,
  Render,
  Audio,
  Sdk,
  Program,
  EndOfFrame,  // end-of-frame routines and deferred destruction
};
inline constexpr std::size_t kFrameSlices = static_cast<std::size_t>(FrameSlice::EndOfFrame) + 1;
const char* SliceName(FrameSlice slice);

using SliceTimes = std::array<float, kFrameSlices>;  // milliseconds

// Times the slices of each frame with one marker system at the end of every system order's place in the
// frame loop: the time from one marker to the next belongs to the systems (or the scene's work) between
// them. Construct it after every system is added, so each marker stands last in its order.
class FrameBreakdown {
 public:
  explicit FrameBreakdown(platform::Application& app);
  FrameBreakdown(const FrameBreakdown&) = delete;
  FrameBreakdown& operator=(const FrameBreakdown&) = delete;

  void BeginFrame();
  // The slices of the frame since BeginFrame; they add up to its whole time.
  const SliceTimes& EndFrame();
  // The fixed steps the frame since BeginFrame ran.
  int fixedSteps() const { return _fixedSteps; }

 private:
  using Clock = std::chrono::steady_clock;
  enum class Hook : std::uint8_t {
    FrameStart,
    FixedStep,
    Animate,
    SolveIk,
    AfterLateUpdate,
    Render,
    EndOfFrame
  };
  class Marker;

  void Note(FrameSlice slice, Hook hook);
  void Charge(FrameSlice slice);

  Clock::time_point _last{};
  SliceTimes _times{};
  int _fixedSteps = 0;
};

}  // namespace bench
