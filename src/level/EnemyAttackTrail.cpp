/*
 * Detects the fighter on an attack's path by lining the path with trigger sensors and counting the
 * contacts they report. StartLevel finds the enemy and the line and connects each sensor to the
 * enter and exit handlers, whose shared count answers IsAttackPlayer. Update scrolls the line's
 * texture, LateUpdate hides the trail once its enemy is dead, and FixedUpdate rebuilds the line
 * from the trail's own movement when recording is on.
 */
#include "level/EnemyAttackTrail.h"

#include <cmath>
#include <string>

#include "core/ResourcesUtil.h"
#include "level/ColliderEvent.h"
#include "level/Enemy.h"
#include "math/LineUtil.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"

namespace {

constexpr const char* kSensorPath = "Enemies/EnemyAttackCollider";
constexpr float kSensorSpacing = 0.2f;
constexpr float kRecordSpacing = 0.1f;
// The texture moves one full width in this many seconds of real time.
constexpr float kScrollPeriod = 4.f;

bool IsFighter(const platform::Collider& other) {
  return other.gameObject()->CompareTag("Player");
}

}  // namespace

void EnemyAttackTrail::Describe(platform::FieldSet<EnemyAttackTrail>& fields) {
  fields.Field("_recoard", &EnemyAttackTrail::_recoard)
      .Field("_recoardStep", &EnemyAttackTrail::_recoardStep);
}

void EnemyAttackTrail::DescribeTimelineTargets(platform::TimelineTargetSet<EnemyAttackTrail>& targets) {
  targets.EntryPoint("StartLevel", &EnemyAttackTrail::StartLevel);
}

void EnemyAttackTrail::StartLevel() {
  // Comes first, so the trail is hidden even when the missing line ends the setup early.
  gameObject()->SetActive(false);
  _enemy = GetComponentInParent<Enemy>();
  _line = GetComponent<platform::LineRenderer>();
  if (!_line) {
    platform::Log::Error("[EnemyAttackTrail.StartLevel] " + gameObject()->name() + " has no LineRenderer");
    return;
  }
  const std::vector<glm::vec3> points = LineUtil::Resample(_line->positions(), kSensorSpacing);
  platform::Ref<EnemyAttackTrail> self = this;
  for (const glm::vec3& point : points) {
    platform::GameObject* sensor = ResourcesUtil::Instantiate(kSensorPath, transform());
    sensor->transform()->SetPosition(point);
    auto* events = sensor->GetComponent<ColliderEvent>();
    if (!events) {
      platform::Log::Error(std::string("[EnemyAttackTrail.StartLevel] no ColliderEvent on \"") + kSensorPath +
                           "\"");
      // The other sensors are still connected; this one stays in place but adds nothing to the
      // count.
      continue;
    }
    // The sensors may outlive this component by a frame when it alone is destroyed.
    events->onTriggerEnter = [self](platform::Collider& other) {
      if (EnemyAttackTrail* trail = self.get()) trail->OnSensorEnter(other);
    };
    events->onTriggerExit = [self](platform::Collider& other) {
      if (EnemyAttackTrail* trail = self.get()) trail->OnSensorExit(other);
    };
  }
}

bool EnemyAttackTrail::IsAttackPlayer(Data& /*data*/) const {
  return _triggerCount > 0;
}

// Counts contacts, not fighters: one collider inside two overlapping sensors makes 2, and leaving
// one of them makes 1, which still means a hit. Enter and exit must therefore use the same filter.
void EnemyAttackTrail::OnSensorEnter(platform::Collider& other) {
  if (IsFighter(other)) ++_triggerCount;
}

void EnemyAttackTrail::OnSensorExit(platform::Collider& other) {
  if (IsFighter(other)) --_triggerCount;
}

void EnemyAttackTrail::Update() {
  // Wraps the time into one period: 3.9 plus 0.2 becomes 0.1. The offset runs from 0 towards -1, a
  // full texture width, so a repeating texture shows no jump at the wrap.
  _time = std::fmod(_time + platform::Time::unscaledDeltaTime(), kScrollPeriod);
  // fmod keeps the sign of its first argument, so -0.5 would stay negative; this makes it 3.5.
  if (_time < 0.f) _time += kScrollPeriod;
  platform::LineRenderer* line = _line.get();
  if (!line) return;
  // The line's own copy of its material, so other lines sharing the asset do not scroll with it.
  if (const auto& material = line->material()) material->SetMainTextureOffset(glm::vec2(_time * -0.25f, 0.f));
}

void EnemyAttackTrail::FixedUpdate() {
  if (!_recoard) return;
  _time += platform::Time::fixedDeltaTime();
  if (_time <= _recoardStep) return;
  platform::Log::Info("_positions.Count = " + std::to_string(_positions.size()));
  _time = 0.f;
  _positions.push_back(transform()->position());
  _resampled.clear();
  LineUtil::Resample(_positions, kRecordSpacing, _resampled);
  platform::LineRenderer* line = _line.get();
  // Without a line the positions are still collected, and positions() returns them.
  if (!line) return;
  const auto count = static_cast<std::int32_t>(_resampled.size());
  // The count is set first, so that each index written below exists.
  line->SetPositionCount(count);
  for (std::int32_t i = 0; i < count; ++i) line->SetPosition(i, _resampled[static_cast<std::size_t>(i)]);
}

// With no enemy found, the trail's visibility is left alone.
void EnemyAttackTrail::LateUpdate() {
  // Before anything is drawn, and so before the next physics step reaches the sensors.
  if (const Enemy* enemy = _enemy.get(); enemy && enemy->killed()) gameObject()->SetActive(false);
}
