#pragma once

#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

namespace platform {
class Camera;
}

// An on-screen arrow from a handle towards a world object; its first three children are segments that
// light one after the other, 0.6 s each, on real time.
class PlayerIkUiArrow final : public platform::Component {
 public:
  static constexpr float kSegmentTime = 0.6f;
  static constexpr float kCycleTime = 1.8f;

  static void Describe(platform::FieldSet<PlayerIkUiArrow>& /*fields*/) {}

  float time() const { return _time; }

  // `camera` is the level's main camera; the clock restarts.
  void Set(platform::Camera* camera, platform::Transform* from, platform::Transform* to);
  void SetActive(bool active);
  void ManualLateUpdate();

 private:
  platform::Ref<platform::Camera> _camera;
  platform::Ref<platform::Transform> _from;
  platform::Ref<platform::Transform> _to;
  float _time = 0.f;
};
