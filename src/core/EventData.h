#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/core/Object.h"

class Enemy;
class PlayerIkCollider;

// Events queued by the fighter's trigger contacts and consumed once per frame update; told apart by type.
struct EventData {
  virtual ~EventData() = default;
};

struct AttackData : EventData {
  std::int32_t enemyIndex = 0;  // position of `enemy` in LevelData::enemies
  platform::Ref<Enemy> enemy;
  glm::vec3 hitPosition{0.f};
  glm::vec3 hitDirection{0.f};  // filled in the first step of the attack sequence
  platform::Ref<PlayerIkCollider> ikCollider;
};

struct DamageData : EventData {
  platform::Ref<Enemy> enemy;
  glm::vec3 hitPosition{0.f};
};

struct ShieldData : EventData {
  platform::Ref<Enemy> enemy;
  glm::vec3 hitPosition{0.f};
};
