/*
 * Splits a frame's wall time into slices by reading the clock at each marker's hook and giving the
 * time since the previous reading to one slice. BeginFrame clears the sums and takes the first
 * reading, the markers that the constructor adds report through Note while the frame runs, and
 * EndFrame charges what is left and returns the sums. They share one last reading, so BeginFrame
 * must come right before the frame and EndFrame right after it.
 */
#include "FrameBreakdown.h"

#include <utility>

namespace bench {

using platform::SystemOrder;

namespace {

// SliceName indexes this by the enum's value, so the names must keep the order of FrameSlice.
constexpr const char* kSliceNames[kFrameSlices] = {
    "Window",     "Input",      "Ui",        "FixedUpdate", "Physics", "Update", "Timeline", "Animator",
    "FullBodyIk", "LateUpdate", "CameraRig", "Render",      "Audio",   "Sdk",    "Program",  "EndOfFrame",
};

// One marker a system order, and the slice its systems' time goes to.
constexpr std::pair<SystemOrder, FrameSlice> kMarkers[] = {
    {SystemOrder::Window, FrameSlice::Window},
    {SystemOrder::Input, FrameSlice::Input},
    {SystemOrder::Ui, FrameSlice::Ui},
    {SystemOrder::Physics, FrameSlice::Physics},
    {SystemOrder::Timeline, FrameSlice::Timeline},
    {SystemOrder::Animator, FrameSlice::Animator},
    {SystemOrder::FullBodyIk, FrameSlice::FullBodyIk},
    {SystemOrder::CameraRig, FrameSlice::CameraRig},
    {SystemOrder::Render, FrameSlice::Render},
    {SystemOrder::Audio, FrameSlice::Audio},
    {SystemOrder::Sdk, FrameSlice::Sdk},
    {SystemOrder::Program, FrameSlice::Program},
};

}  // namespace

const char* SliceName(FrameSlice slice) {
  return kSliceNames[static_cast<std::size_t>(slice)];
}

class FrameBreakdown::Marker final : public platform::EngineSystem {
 public:
  // Keeps a reference to the breakdown, which must therefore outlive every frame the application
  // runs.
  Marker(FrameBreakdown& owner, SystemOrder order, FrameSlice slice)
      : _owner(owner), _order(order), _slice(slice) {}
  SystemOrder order() const override { return _order; }
  void OnFrameStart() override { _owner.Note(_slice, Hook::FrameStart); }
  void OnFixedStep() override { _owner.Note(_slice, Hook::FixedStep); }
  void OnAnimate() override { _owner.Note(_slice, Hook::Animate); }
  void OnSolveIk() override { _owner.Note(_slice, Hook::SolveIk); }
  void OnAfterLateUpdate() override { _owner.Note(_slice, Hook::AfterLateUpdate); }
  void OnRender() override { _owner.Note(_slice, Hook::Render); }
  void OnEndOfFrame() override { _owner.Note(_slice, Hook::EndOfFrame); }

 private:
  FrameBreakdown& _owner;
  SystemOrder _order;
  FrameSlice _slice;
};

FrameBreakdown::FrameBreakdown(platform::Application& app) {
  for (const auto& [order, slice] : kMarkers) app.AddSystem<Marker>(*this, order, slice);
}

void FrameBreakdown::BeginFrame() {
  _times.fill(0.f);
  _fixedSteps = 0;
  _last = Clock::now();
}

// The result refers to the running sums, which the next BeginFrame clears; copy it to keep a
// frame.
const SliceTimes& FrameBreakdown::EndFrame() {
  Charge(FrameSlice::EndOfFrame);
  return _times;
}

void FrameBreakdown::Note(FrameSlice slice, Hook hook) {
  if (slice != FrameSlice::Window) {
    Charge(slice);
    return;
  }
  // The first marker of a phase also takes the scene's work that ran since the phase before.
  switch (hook) {
    // Comes once a fixed step: in a frame with two steps both stretches add up in FixedUpdate, and
    // fixedSteps() gives 2.
    case Hook::FixedStep:
      ++_fixedSteps;
      Charge(FrameSlice::FixedUpdate);
      return;
    case Hook::Animate:
      Charge(FrameSlice::Update);
      return;
    case Hook::AfterLateUpdate:
      Charge(FrameSlice::LateUpdate);
      return;
    default:
      Charge(FrameSlice::Window);
      return;
  }
}

void FrameBreakdown::Charge(FrameSlice slice) {
  // One reading both ends this stretch and begins the next: with readings at 4.0 and 4.3 ms the
  // slice gains 0.3 ms, and no time is lost between two charges.
  const Clock::time_point now = Clock::now();
  _times[static_cast<std::size_t>(slice)] += std::chrono::duration<float, std::milli>(now - _last).count();
  _last = now;
}

}  // namespace bench
