#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/core/Object.h"

class Enemy;
class PlayerIkCollider;

// Events queued by the fighter's trigger contacts and consumed once per frame update; told apart by type.
class EventData {
 public:
  virtual ~EventData() = default;
};

class AttackData : public EventData {
 public:
  std::int32_t enemyIndex = 0;  // position of `enemy` in LevelData::enemies
  platform::Ref<Enemy> enemy;
  glm::vec3 hitPosition{0.f};
  glm::vec3 hitDirection{0.f};  // filled in the first step of the attack sequence
  platform::Ref<PlayerIkCollider> ikCollider;
};

class DamageData : public EventData {
 public:
  platform::Ref<Enemy> enemy;
  glm::vec3 hitPosition{0.f};
};

class ShieldData : public EventData {
 public:
  platform::Ref<Enemy> enemy;
  glm::vec3 hitPosition{0.f};
};
