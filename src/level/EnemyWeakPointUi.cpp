/*
 * Keeps a marker on the screen point of one enemy bone. StartLevel turns the weak-point type into
 * a bone transform and hides the marker, SetActive shows or hides it, and ManualLateUpdate moves
 * it to where the camera sees the bone. Without a bone the last two do nothing.
 */
#include "level/EnemyWeakPointUi.h"

#include <optional>

#include "level/Enemy.h"
#include "platform/animation/Animator.h"
#include "platform/animation/HumanBodyBones.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "presentation/CameraManager.h"

namespace {

// Legs map to the feet and the body to the hips. None and All name no single bone, so they give no
// value and the marker stays hidden.
std::optional<platform::HumanBodyBones> WeakPointBone(EnemyWeakPointType type) {
  using platform::HumanBodyBones;
  switch (type) {
    case EnemyWeakPointType::Head:
      return HumanBodyBones::Head;
    case EnemyWeakPointType::Body:
      return HumanBodyBones::Hips;
    case EnemyWeakPointType::LeftHand:
      return HumanBodyBones::LeftHand;
    case EnemyWeakPointType::RightHand:
      return HumanBodyBones::RightHand;
    case EnemyWeakPointType::LeftLeg:
      return HumanBodyBones::LeftFoot;
    case EnemyWeakPointType::RightLeg:
      return HumanBodyBones::RightFoot;
    case EnemyWeakPointType::None:
    case EnemyWeakPointType::All:
      break;
  }
  return std::nullopt;
}

}  // namespace

void EnemyWeakPointUi::StartLevel(Data& data, Enemy& enemy, EnemyWeakPointType weakPointType) {
  CameraManager* cameraManager = data.game->camera.get();
  _camera = cameraManager ? cameraManager->mainCamera() : nullptr;
  // Cleared first, so a repeated start cannot keep an earlier bone.
  _targetTransform = nullptr;
  if (auto bone = WeakPointBone(weakPointType); bone && enemy.animator())
    _targetTransform = enemy.animator()->GetBoneTransform(*bone);
  gameObject()->SetActive(false);
}

void EnemyWeakPointUi::SetActive(bool active) {
  if (_targetTransform) gameObject()->SetActive(active);
}

void EnemyWeakPointUi::ManualLateUpdate() {
  platform::Transform* target = _targetTransform.get();
  platform::Camera* camera = _camera.get();
  if (!target || !camera) return;
  const glm::vec3 screen = camera->WorldToScreenPoint(target->position());
  // Drops the depth: (640, 360, 12) becomes (640, 360, 0).
  transform()->SetPosition(glm::vec3(screen.x, screen.y, 0.f));
}
