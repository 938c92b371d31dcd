#pragma once

#include <memory>
#include <vector>

#include "core/Data.h"
#include "core/Enums.h"
#include "core/EventData.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/resources/ContentReader.h"

namespace platform {
class Animator;
class Material;
class Renderer;
class Transform;
}  // namespace platform
class EnemyWeakPointUi;
class TransformRecorder;

// The root component of every enemy: tags and freezes its bodies at level start, shows its weak-point
// marker during an IK moment aimed at it, and dies as a painted, flung ragdoll when an attack lands.
class Enemy final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<Enemy>& fields);

  float slow() const { return _slow; }
  float slowFrame() const { return _slowFrame; }
  platform::Animator* animator() const;  // `_animation`
  // The object whose hierarchy records its pose for the replay: the animated body, else the enemy itself.
  platform::GameObject* recordedBody() const;
  bool killed() const { return _killed; }
  EnemyWeakPointUi* weakPointUi() const;
  // One per object of its body, each object before its children.
  const std::vector<platform::Ref<TransformRecorder>>& recorders() const { return _recorders; }

  void StartLevel(Data& data);
  void SetIk(Data& data);
  void Attack(Data& data);
  platform::Routine CoDamage(Data& data, std::shared_ptr<AttackData> attackData);
  void ManualLateUpdate(Data& data);
  void Replay(Data& data);
  void ReplayDamage(Data& data, const AttackData& attackData);

 private:
  // The parts of the death look that the replay shows again.
  void PaintKilled();
  void PlayBlood(const glm::vec3& hitPosition);
  void Shake(Data& data);
  platform::Transform* hips() const;

  float _slow = 0.f;
  float _slowFrame = -1.f;
  platform::Ref<platform::Animator> _animation;
  EnemyWeakPointType _weakPointType = EnemyWeakPointType::Body;
  platform::Ref<EnemyWeakPointUi> _weakPointUi;
  std::vector<platform::Ref<TransformRecorder>> _recorders;
  std::vector<platform::Ref<platform::Renderer>> _originalRenderers;
  std::vector<std::shared_ptr<platform::Material>> _originalMaterials;
  bool _killed = false;
};
