#include "FrameBreakdown.h"

namespace bench {

using platform::SystemOrder;

const char* SliceName(FrameSlice slice) {
  switch (slice) {
    case FrameSlice::Window:
      return "Window";
    case FrameSlice::Input:
      return "Input";
    case FrameSlice::Ui:
      return "Ui";
    case FrameSlice::FixedUpdate:
      return "FixedUpdate";
    case FrameSlice::Physics:
      return "Physics";
    case FrameSlice::Update:
      return "Update";
    case FrameSlice::Timeline:
      return "Timeline";
    case FrameSlice::Animator:
      return "Animator";
    case FrameSlice::FullBodyIk:
      return "FullBodyIk";
    case FrameSlice::LateUpdate:
      return "LateUpdate";
    case FrameSlice::CameraRig:
      return "CameraRig";
    case FrameSlice::Render:
      return "Render";
    case FrameSlice::Audio:
      return "Audio";
    case FrameSlice::Sdk:
      return "Sdk";
    case FrameSlice::Program:
      return "Program";
    case FrameSlice::EndOfFrame:
      return "EndOfFrame";
  }
  return "?";
}

class FrameBreakdown::Marker final : public platform::EngineSystem {
 public:
  Marker(FrameBreakdown& owner, SystemOrder order) : _owner(owner), _order(order) {}
  SystemOrder order() const override { return _order; }
  void OnFrameStart() override { _owner.Note(_order, Hook::FrameStart); }
  void OnFixedStep() override { _owner.Note(_order, Hook::FixedStep); }
  void OnAnimate() override { _owner.Note(_order, Hook::Animate); }
  void OnSolveIk() override { _owner.Note(_order, Hook::SolveIk); }
  void OnAfterLateUpdate() override { _owner.Note(_order, Hook::AfterLateUpdate); }
  void OnRender() override { _owner.Note(_order, Hook::Render); }
  void OnEndOfFrame() override { _owner.Note(_order, Hook::EndOfFrame); }

 private:
  FrameBreakdown& _owner;
  SystemOrder _order;
};

namespace {

constexpr SystemOrder kOrders[] = {
    SystemOrder::Window,   SystemOrder::Input,    SystemOrder::Ui,         SystemOrder::Physics,
    SystemOrder::Timeline, SystemOrder::Animator, SystemOrder::FullBodyIk, SystemOrder::CameraRig,
    SystemOrder::Render,   SystemOrder::Audio,    SystemOrder::Sdk,        SystemOrder::Program,
};

FrameSlice SliceOf(SystemOrder order) {
  switch (order) {
    case SystemOrder::Window:
      return FrameSlice::Window;
    case SystemOrder::Input:
      return FrameSlice::Input;
    case SystemOrder::Ui:
      return FrameSlice::Ui;
    case SystemOrder::Physics:
      return FrameSlice::Physics;
    case SystemOrder::Timeline:
      return FrameSlice::Timeline;
    case SystemOrder::Animator:
      return FrameSlice::Animator;
    case SystemOrder::FullBodyIk:
      return FrameSlice::FullBodyIk;
    case SystemOrder::CameraRig:
      return FrameSlice::CameraRig;
    case SystemOrder::Render:
      return FrameSlice::Render;
    case SystemOrder::Audio:
      return FrameSlice::Audio;
    case SystemOrder::Sdk:
      return FrameSlice::Sdk;
    case SystemOrder::Program:
      return FrameSlice::Program;
  }
  return FrameSlice::Program;
}

}  // namespace

FrameBreakdown::FrameBreakdown(platform::Application& app) {
  for (SystemOrder order : kOrders) app.AddSystem<Marker>(*this, order);
}

void FrameBreakdown::BeginFrame() {
  _times.fill(0.f);
  _fixedSteps = 0;
  _last = Clock::now();
}

const SliceTimes& FrameBreakdown::EndFrame() {
  Charge(FrameSlice::EndOfFrame);
  return _times;
}

void FrameBreakdown::Note(SystemOrder order, Hook hook) {
  if (order != SystemOrder::Window) {
    Charge(SliceOf(order));
    return;
  }
  // The first marker of a phase also takes the scene's work that ran since the phase before.
  switch (hook) {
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
  const Clock::time_point now = Clock::now();
  _times[static_cast<std::size_t>(slice)] += std::chrono::duration<float, std::milli>(now - _last).count();
  _last = now;
}

}  // namespace bench
