/*
 * Runs one level from its first frame to its closing flow. CoStartLevel loops over ManualUpdate,
 * which takes input, updates the fighter and turns the pending event into a CoAttack, CoShield or
 * CoDamage sequence, while timeline markers enter through SetIk and SetClearLevel. The sequences
 * share LevelData: the process flags tell what is under way, timeScale carries the slow motion,
 * enemyStopCoroutine holds the ramp that those three must stop, and killedEnemies picks the next
 * target. _data has to be set before a marker arrives, since the markers bring no arguments.
 */
#include "level/Level.h"

#include <algorithm>
#include <string>
#include <vector>

#include "input/DfButton.h"
#include "level/EffectManager.h"
#include "level/Enemy.h"
#include "level/LevelUtil.h"
#include "level/Player.h"
#include "level/PlayerIkUi.h"
#include "math/EaseUtil.h"
#include "platform/animation/Animator.h"
#include "platform/camerarig/Impulse.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/timeline/PlayableDirector.h"
#include "presentation/DebugManager.h"
#include "presentation/LevelRecorder.h"
#include "presentation/UiManager.h"
#include "services/SystemService.h"

using platform::HumanBodyBones;
using platform::Log;

namespace {

// Waits that run under this scale count real time: at 0.015 a wait of 0.5 game seconds would last
// about 33 real seconds.
constexpr float kAttackTimeScale = 0.015f;
constexpr float kHitTimeScaleDelay = 0.5f;     // real seconds before time returns after a hit
constexpr float kHitTimeScaleDuration = 0.5f;  // real seconds of that return
constexpr float kFailedCameraWait = 1.f;       // game seconds on the fail camera
constexpr float kShieldReleaseDelay = 0.2f;    // real seconds before a blocked limb is pulled back
constexpr float kShieldReleaseDuration = 0.2f;
constexpr float kShieldSparksScale = 0.25f;
const glm::vec3 kShieldShake{1.f, 1.5f, 0.f};

std::size_t ObjectCount(const platform::Transform& root) {
  std::size_t count = 1;
  for (const platform::Transform* child : root.children()) count += ObjectCount(*child);
  return count;
}

// The world position of a humanoid's hips (its own position when it has no such bone).
glm::vec3 HipsPosition(platform::Animator* animator) {
  if (!animator) return glm::vec3(0.f);
  if (platform::Transform* hips = animator->GetBoneTransform(HumanBodyBones::Hips)) return hips->position();
  return animator->transform()->position();
}

// Gives a unit vector, or zero when both points coincide, which avoids a division by zero.
glm::vec3 Direction(const glm::vec3& from, const glm::vec3& to) {
  const glm::vec3 d = to - from;
  const float length = glm::length(d);
  return length > 0.f ? d / length : glm::vec3(0.f);
}

}  // namespace

void Level::Describe(platform::FieldSet<Level>& fields) {
  fields.Field("_timeScale", &Level::_timeScale);
}

void Level::DescribeTimelineTargets(platform::TimelineTargetSet<Level>& targets) {
  targets.EntryPoint("SetIk", &Level::SetIk)
      .EntryPoint("SetBody", &Level::SetBody)
      .EntryPoint("SetLeftHand", &Level::SetLeftHand)
      .EntryPoint("SetRightHand", &Level::SetRightHand)
      .EntryPoint("SetLeftLeg", &Level::SetLeftLeg)
      .EntryPoint("SetRightLeg", &Level::SetRightLeg)
      .EntryPoint("SetClearLevel", &Level::SetClearLevel);
}

std::size_t Level::RecordedObjectCount(const platform::GameObject& instance) {
  std::size_t count = 0;
  for (const Player* player : instance.GetComponentsInChildren<Player>(true)) {
    if (const platform::Animator* humanoid = player->humanoid()) count += ObjectCount(*humanoid->transform());
  }
  for (const Enemy* enemy : instance.GetComponentsInChildren<Enemy>(true))
    count += ObjectCount(*enemy->recordedBody()->transform());
  return count;
}

// Keeps `data` for the timeline entry points and runs one update per yield. After the loop a
// cleared level goes before a failed one, testReplay matters only when cleared, and a loop that
// ends with neither flag set closes without a flow.
Routine Level::CoStartLevel(Data& data) {
  _data = &data;
  LevelUtil::StartLevel(data, _timeScale);
  while (data.level->loop()) {
    ManualUpdate(data);
    if (DebugManager* debug = data.game->debug.get()) debug->UpdateEvent(data);
    co_yield nullptr;
  }
  const LevelData& level = *data.level;
  if (data.user->testReplay && level.cleared) {
    Routine flow = LevelUtil::CoClearLevelAndReplay(data);
    co_yield flow;
  } else if (level.cleared) {
    Routine flow = LevelUtil::CoClearLevel(data);
    co_yield flow;
  } else if (level.failed) {
    Routine flow = LevelUtil::CoFailLevel(data);
    co_yield flow;
  }
}

void Level::ManualUpdate(Data& data) {
  LevelData& level = *data.level;
  UiManager* ui = data.game->ui.get();
  if (ui && ui->retryButton() && ui->retryButton()->justClicked()) level.retry = true;

  if (LevelUtil::InputEnabled(data)) {
    const DfButton& button = *level.player->ikUiButton();
    // Read before acting: a press and its first drag may happen in the same frame.
    const bool pressed = button.justPointerDown();
    const bool released = button.justPointerUp();
    const bool held = button.pointerDown();
    if (PlayerIkUi* handle = LevelUtil::GetInput(data)) {
      if (pressed) LevelUtil::JustPointerDown(data, *handle);
      if (released) LevelUtil::JustPointerUp(data, *handle);
      if (held) LevelUtil::PointerDown(data, *handle);
    }
  }
  if (Player* player = level.player.get()) player->ManualUpdate(data);

  // Each cast yields a shared pointer that moves into the routine, so the event outlives
  // ClearEventData below. With no event the casts are null and nothing starts.
  const std::shared_ptr<EventData> event = LevelUtil::GetEventData(data);
  if (auto hit = std::dynamic_pointer_cast<DamageData>(event)) {
    LevelUtil::StartSequence(data, CoDamage(data, std::move(hit)));
  } else if (auto block = std::dynamic_pointer_cast<ShieldData>(event)) {
    LevelUtil::StartSequence(data, CoShield(data, std::move(block)));
  } else if (auto attack = std::dynamic_pointer_cast<AttackData>(event)) {
    LevelUtil::StartSequence(data, CoAttack(data, std::move(attack)));
  }
  LevelUtil::ClearEventData(data);
  LevelUtil::SetTimeScale(data);
  LevelUtil::RunCoroutine(data);
}

void Level::ManualLateUpdate(Data& data) {
  LevelData& level = *data.level;
  if (Player* player = level.player.get()) player->ManualLateUpdate(data);
  for (const auto& enemy : level.enemies) {
    if (enemy) enemy->ManualLateUpdate(data);
  }
  // Goes last, so the fighter and the enemies have had their late update before the recorder has
  // its turn.
  if (LevelRecorder* recorder = level.levelRecorder.get()) recorder->ManualLateUpdate(data);
}

void Level::SetIk() {
  if (_data && LevelUtil::SetIkEnabled(*_data)) LevelUtil::StartSequence(*_data, CoSetIk());
}

void Level::SetClearLevel() {
  if (_data && LevelUtil::ClearLevelEnabled(*_data)) _data->level->cleared = true;
}

Routine Level::CoSetIk() {
  Data& data = *_data;
  LevelData& level = *data.level;
  Log::Info("[Level.CoSetIk]");
  // ikIndex counts the moments, even beyond the list: with two ikTimes the third moment finds 2 <
  // 2 false, leaves the timeline where it is and still raises the index to 3.
  platform::PlayableDirector* director = level.playableDirector.get();
  if (director && level.ikIndex >= 0 && static_cast<std::size_t>(level.ikIndex) < level.ikTimes.size())
    director->SetTime(level.ikTimes[static_cast<std::size_t>(level.ikIndex)]);
  ++level.ikIndex;

  // Without an enemy left to aim at there is nothing to slow down for: the moment ends at once, so the
  // timeline plays on to its end.
  const std::size_t killed = level.killedEnemies.size();
  // The number of killed enemies is the index of the next one, so the list order is the order of
  // aiming: after one kill enemies[1] is the target.
  Enemy* target = killed < level.enemies.size() ? level.enemies[killed].get() : nullptr;
  Player* player = level.player.get();
  if (!target || !player) {
    Log::Warning("[Level.CoSetIk] no enemy left to aim at; the IK moment is skipped");
    co_return;
  }

  level.process.setIk = true;
  if (DfButton* button = player->ikUiButton()) button->gameObject()->SetActive(true);
  player->SetIkUi(PlayerIkType::All, true);
  level.targetEnemy = target;
  target->SetIk(data);

  float slow = level.constants.defaultSlowTimeScale;
  // The larger value is the faster one: a target slow of 0.1 against a default of 0.05 starts at
  // 0.1, and the ramp below can then bring it down to the default.
  if (data.user->testSlowMotionEnabled) slow = std::max(target->slow(), slow);
  level.timeScale = slow;
  LevelUtil::SetTimeScale(data);
  if (director) director->Evaluate();
  player->SetFollowBone(true);
  player->SetIkWeight(0.f);
  level.process.ikEnabled = true;
  // Input opens with ikEnabled, while damageEnabled waits for two more yields, so the moment
  // begins with a short span in which damage is not yet enabled.
  co_yield nullptr;

  co_yield nullptr;

  level.process.damageEnabled = true;
  // The target is read again, since the yields let other code run in between. The ramp is kept
  // apart from this sequence in enemyStopCoroutine, so that an attack, a block or a hit can drop
  // it by resetting that pointer. A slowFrame of 0 means no ramp.
  if (const Enemy* aimed = level.targetEnemy.get(); aimed && aimed->slowFrame() > 0.f)
    level.enemyStopCoroutine = std::make_shared<ManualCoroutine>(CoSetIkTimeScale(), true);
}

Routine Level::CoSetIkTimeScale() {
  Data& data = *_data;
  const Enemy* target = data.level->targetEnemy.get();
  if (!target) co_return;
  const float from = platform::Time::timeScale();
  const float to = data.level->constants.defaultSlowTimeScale;
  // slowFrame counts sixtieths of a second, so 30 gives a ramp of 0.5 seconds. With from 0.1 and
  // to 0.05, an eased r of 0.5 gives 0.075; the clamp keeps the scale between the two ends.
  Routine ramp = EaseUtil::CoInCubic(target->slowFrame() / 60.f, [&data, from, to](float r) {
    data.level->timeScale = from + (to - from) * std::clamp(r, 0.f, 1.f);
    LevelUtil::SetTimeScale(data);
  });
  co_yield ramp;
}

Routine Level::CoAttack(Data& data, std::shared_ptr<AttackData> attackData) {
  LevelData& level = *data.level;
  const platform::Ref<Enemy> enemy = attackData->enemy;
  Log::Info("[Level.Attack] " + (enemy ? enemy->gameObject()->name() : std::string()));
  // Taken before the yields, because the pointer positions may have moved on by the time the
  // attack goes through.
  attackData->hitDirection = Direction(level.prevPointerDownPosition, level.pointerDownPosition);
  co_yield nullptr;

  co_yield nullptr;

  // Another attack, a block or a hit got there first, or the IK moment is over.
  if (!level.process.eventEnabled()) co_return;
  level.process.attack = true;
  // Stops the ramp first, since its next step would overwrite kAttackTimeScale.
  level.enemyStopCoroutine.reset();
  // This also moves the aim on, as CoSetIk uses the size of this list as the index of the next
  // enemy.
  level.killedEnemies.push_back(enemy);
  if (Player* player = level.player.get()) player->Attack(data, *attackData);
  level.timeScale = kAttackTimeScale;
  level.process.ikEnabled = false;
  if (auto* vibrator = LevelUtil::Vibrator(data)) vibrator->VibrateStrong();
  ++level.targetEnemyIndex;
  if (EffectManager* effect = data.game->effect.get()) effect->Attack(*attackData);
  if (LevelRecorder* recorder = level.levelRecorder.get()) recorder->AttackEnemy(attackData);
  {
    // The routines run side by side, and EndAttack follows only when the last of them is done.
    std::vector<Routine> returns;
    returns.reserve(3);
    returns.push_back(CoResetIk(data));
    returns.push_back(
        CoReturnTimeScale(data, level.constants.resetTimeScaleDelay, level.constants.resetTimeScaleDuration));
    if (enemy) returns.push_back(enemy->CoDamage(data, attackData));
    Routine all = ManualCoroutine::CoWaitAll(std::move(returns));
    co_yield all;
  }
  LevelUtil::EndAttack(data);
}

Routine Level::CoReturnTimeScale(Data& data, float delay, float duration) {
  {
    Routine wait = ManualCoroutine::CoWait(delay, true);
    co_yield wait;
  }
  LevelData* level = data.level.get();
  // Read after the wait, so the ease starts from the scale in force then. From 0.015 to a normal
  // scale of 1, r = 0.5 gives 0.5075. ManualUpdate passes the value on through SetTimeScale.
  const float from = level->timeScale;
  const float to = level->normalTimeScale;
  Routine ease = EaseUtil::CoLerp(
      duration, [level, from, to](float r) { level->timeScale = from + (to - from) * r; }, true);
  co_yield ease;
}

// Winds the limb handles down in order: arrows off at once, trails off after the delay, then the
// IK weight from 1 to 0, and OnEndAttack last. The fade holds its own Ref to the fighter and tests
// it at each step.
Routine Level::CoResetIk(Data& data) {
  const platform::Ref<Player> player = data.level->player;
  if (player) player->SetIkUiArrow(data, PlayerIkType::None, false);
  {
    Routine wait = ManualCoroutine::CoWait(data.level->constants.resetIkDelay, true);
    co_yield wait;
  }
  if (player) player->SetTrail(data, PlayerIkType::All, false);
  {
    Routine fade = EaseUtil::CoLerp(
        data.level->constants.resetIkDuration,
        [player](float r) {
          if (player) player->SetIkWeight(1.f - r);
        },
        true);
    co_yield fade;
  }
  if (player) player->OnEndAttack(data);
}

// Unlike CoAttack, this routine sets neither timeScale nor ikEnabled and adds nothing to
// killedEnemies, so the enemy stays the one to aim at. With the ramp dropped, the time scale is no
// longer drawn towards the default.
Routine Level::CoShield(Data& data, std::shared_ptr<ShieldData> shieldData) {
  LevelData& level = *data.level;
  Log::Info("[Level.CoShield]");
  level.process.shield = true;
  level.enemyStopCoroutine.reset();
  if (PlayerIkUi* held = level.pointerDownIkUi.get()) LevelUtil::JustPointerUp(data, *held);
  if (platform::ImpulseSource* shake = level.impulseSource.get()) shake->GenerateImpulse(kShieldShake);
  LevelUtil::PlayEffect(data, "Effects/SparksHit", shieldData->hitPosition, kShieldSparksScale);
  LevelUtil::PlaySe(data, "se_kick");
  {
    Routine wait = ManualCoroutine::CoWait(kShieldReleaseDelay, true);
    co_yield wait;
  }
  const platform::Ref<Player> player = level.player;
  {
    Routine release = EaseUtil::CoLerp(
        kShieldReleaseDuration,
        [player](float r) {
          if (player) player->SetIkWeight(1.f - r);
        },
        true);
    co_yield release;
  }
  if (player) player->SetFollowBone(true);
  // Cleared only after the limb is back and follows its bone again, so the flag covers the whole
  // release.
  level.process.shield = false;
}

Routine Level::CoDamage(Data& data, std::shared_ptr<DamageData> damageData) {
  LevelData& level = *data.level;
  Log::Info("[Level.CoDamage]");
  level.process.damage = true;  // never cleared: the level is lost
  level.enemyStopCoroutine.reset();
  Enemy* enemy = damageData->enemy.get();
  if (enemy) enemy->Attack(data);
  if (Player* player = level.player.get()) {
    // The blow pushes from the enemy's hips to the fighter's; when the enemy is gone, the hit
    // position stands in for its hips.
    const glm::vec3 from = enemy ? HipsPosition(enemy->animator()) : damageData->hitPosition;
    const glm::vec3 direction = Direction(from, HipsPosition(player->humanoid()));
    // Started on this component and not awaited, so the fighter's reaction runs while time returns
    // to normal.
    StartCoroutine(player->CoDamage(data, damageData->hitPosition, direction));
  }
  {
    Routine back = CoReturnTimeScale(data, kHitTimeScaleDelay, kHitTimeScaleDuration);
    co_yield back;
  }
  // The other cameras go off only when there is a fail camera to replace them.
  if (platform::GameObject* failedCamera = LevelUtil::FindRootChild(data, "FailedCamera")) {
    if (platform::GameObject* cameras = LevelUtil::FindRootChild(data, "Cameras")) cameras->SetActive(false);
    failedCamera->SetActive(true);
  }
  {
    Routine wait = ManualCoroutine::CoWait(kFailedCameraWait, false);
    co_yield wait;
  }
  // Set last, after the fail camera has had its time, because CoStartLevel chooses CoFailLevel by
  // this flag.
  level.failed = true;
}
