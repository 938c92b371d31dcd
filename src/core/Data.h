#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/EventData.h"
#include "core/ManualCoroutine.h"
#include "core/UserData.h"
#include "platform/core/Object.h"
#include "platform/core/WallClock.h"

namespace platform {
class PlayableDirector;
class ImpulseSource;
}  // namespace platform
namespace Vorlan::HyperCasual {
class SystemService;
}
class CameraManager;
class EffectManager;
class UiManager;
class DebugManager;
class Level;
class Player;
class Enemy;
class PlayerIkUi;
class LevelRecorder;

// The whole state of a running game: one tree of plain records, created at start-up and handed by reference
// to nearly every operation as `data`.

struct ProcessData {
  bool initialize = false;  // start-up is running
};

// Interstitial pacing.
struct AdData {
  platform::WallClock::TimePoint _interstitialTime = platform::WallClock::Now();
  std::int32_t _interstitialDuration = 0;  // seconds

  bool RequestInterstitial() const;
  void OnCompleteShowInterstitial();
};

struct GameData {
  AdData ad;
  platform::Ref<Vorlan::HyperCasual::SystemService> system;
  platform::Ref<CameraManager> camera;
  platform::Ref<EffectManager> effect;
  platform::Ref<UiManager> ui;
  std::int32_t maxLevel = 0;
  platform::Ref<DebugManager> debug;
  bool editorMode = false;
};

// Fixed tuning of a level.
struct LevelConstants {
  float resetTimeScaleDelay = 0.4f;
  float resetTimeScaleDuration = 0.8f;
  float defaultSlowTimeScale = 1.f / 1200.f;  // 0.00083333335 as a 32-bit float
  float ikPower = 50.f;
  float resetIkDelay = 0.4f;
  float resetIkDuration = 1.0f;
  std::int32_t layerGround = 10;
};

// Phase flags of one level.
struct LevelProcess {
  bool setIk = false;
  bool attack = false;
  bool damage = false;
  bool shield = false;
  bool ikEnabled = false;
  bool damageEnabled = false;

  bool eventEnabled() const { return setIk && !attack && !damage && !shield; }
};

// Everything about the level being played; a fresh record for every start and restart.
struct LevelData {
  float timeScale = 1.f;
  float normalTimeScale = 1.f;
  float replayMinTimeScale = 1.f;
  LevelConstants constants;
  platform::Ref<platform::PlayableDirector> playableDirector;
  std::vector<float> ikTimes;
  std::int32_t ikIndex = 0;
  std::vector<std::shared_ptr<AttackData>> attacks;
  std::vector<std::shared_ptr<DamageData>> damages;
  std::vector<std::shared_ptr<ShieldData>> shields;
  std::string name;
  LevelProcess process;
  bool cleared = false;
  bool failed = false;
  bool retry = false;
  platform::Ref<Level> root;
  platform::Ref<platform::ImpulseSource> impulseSource;
  glm::vec3 pointerDownPosition{0.f};
  glm::vec3 prevPointerDownPosition{0.f};
  bool pointerDown = false;
  platform::Ref<PlayerIkUi> pointerDownIkUi;
  glm::vec3 prevPointerDownScreenPosition{0.f};
  glm::vec3 prevMouseVibrationPosition{0.f};
  platform::Ref<Player> player;
  std::vector<platform::Ref<Enemy>> enemies;
  std::int32_t targetEnemyIndex = 0;
  platform::Ref<Enemy> targetEnemy;
  std::vector<platform::Ref<Enemy>> killedEnemies;
  bool replay = false;
  platform::Ref<LevelRecorder> levelRecorder;
  std::vector<std::shared_ptr<ManualCoroutine>> coroutines;
  std::shared_ptr<ManualCoroutine> enemyStopCoroutine;

  bool loop() const { return !cleared && !failed && !retry; }
};

struct Data {
  // Creates the process, game and level records, then loads (and re-writes) the save file.
  Data();
  // A fresh per-run record (and with it fresh interstitial pacing).
  void StartGame();

  // The save and the level being played are also held by the development panel's buttons (and a level by
  // whoever tells one attempt from the next), so those two are shared; the others are Data's alone.
  std::shared_ptr<UserData> user;
  std::unique_ptr<ProcessData> process;
  std::unique_ptr<GameData> game;
  std::shared_ptr<LevelData> level;
};
