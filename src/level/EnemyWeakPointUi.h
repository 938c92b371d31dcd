#pragma once

#include "core/Data.h"
#include "core/Enums.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace platform {
class Camera;
class Transform;
}  // namespace platform
class Enemy;

// The weak-point marker of one enemy: a UI element of a screen-overlay canvas that sits on the screen point
// of the enemy's weak-point bone. An enemy without a weak point keeps it hidden for good.
class EnemyWeakPointUi final : public platform::Component {
 public:
  platform::Transform* targetTransform() const { return _targetTransform.get(); }

  // Takes the level's main camera from `data` and the bone of `weakPointType` from the enemy's animator;
  // hides the marker.
  void StartLevel(Data& data, Enemy& enemy, EnemyWeakPointType weakPointType);
  // Only a marker with a bone to follow is ever shown.
  void SetActive(bool active);
  void ManualLateUpdate();

 private:
  platform::Ref<platform::Camera> _camera;
  platform::Ref<platform::Transform> _targetTransform;
};
