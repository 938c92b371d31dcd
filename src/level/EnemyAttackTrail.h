#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "core/Data.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/resources/ContentReader.h"
#include "platform/timeline/TimelineTargets.h"

class Enemy;

namespace platform {
class LineRenderer;
}

// The path of an enemy's attack: a line renderer whose world-space points are lined with trigger sensors
// that count the fighter's colliders inside them; the line's texture scrolls along it while shown. In
// recording mode the trail (moved by an animation) builds its own line instead.
class EnemyAttackTrail final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<EnemyAttackTrail>& fields);
  // Content decides when the sensors are built: a timeline control clip calls "StartLevel" as the level
  // begins (a marker would count as one of the level's IK moments).
  static void DescribeTimelineTargets(platform::TimelineTargetSet<EnemyAttackTrail>& targets);

  // Hides the trail and puts a sensor every 0.2 units along its line.
  void StartLevel();
  bool IsAttackPlayer(Data& data) const;

  std::int32_t triggerCount() const { return _triggerCount; }
  const std::vector<glm::vec3>& positions() const { return _positions; }

  void Update() override;
  void FixedUpdate() override;
  // A timeline that shows the trail during its strike would show it again after its enemy has died.
  void LateUpdate() override;

 private:
  void OnSensorEnter(platform::Collider& other);
  void OnSensorExit(platform::Collider& other);

  bool _recoard = false;
  float _recoardStep = 0.1f;
  platform::Ref<platform::LineRenderer> _line;
  platform::Ref<Enemy> _enemy;  // the enemy whose attack this is, found at StartLevel
  std::vector<glm::vec3> _positions;
  std::int32_t _triggerCount = 0;
  float _time = 0.f;
  std::vector<glm::vec3> _resampled;  // kept between physics steps so recording reuses its room
};
