/*
 * Carries the rules of a level as stateless functions over the shared Data tree. StartLevel fills
 * the level state, and the pointer functions then turn a press, drag and release into a handle
 * choice and a world position for its effector target. Hits, blocks and attacks queue up in lists,
 * from which GetEventData picks one to act on. RunCoroutine steps the running sequences, and the
 * Co functions chain the end screens with the replay. Process flags and the replay flag in the
 * level state decide which of these may happen at a given moment.
 */
#include "level/LevelUtil.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "core/ResourcesUtil.h"
#include "input/DfButton.h"
#include "level/Enemy.h"
#include "level/Level.h"
#include "level/LevelReplay.h"
#include "level/Player.h"
#include "level/PlayerIkCollider.h"
#include "level/PlayerIkTransform.h"
#include "level/PlayerIkUi.h"
#include "math/RaycastUtil.h"
#include "platform/animation/Animator.h"
#include "platform/camerarig/Impulse.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/timeline/PlayableDirector.h"
#include "platform/timeline/TimelineAsset.h"
#include "presentation/CameraManager.h"
#include "presentation/DebugManager.h"
#include "presentation/LevelRecorder.h"
#include "presentation/TransformRecorder.h"
#include "presentation/UiManager.h"
#include "presentation/UiReplay.h"
#include "services/SystemService.h"
#include "sound/SoundManager.h"

namespace {

// Room for the sequences that run side by side in one level, so starting one rarely moves the list.
constexpr std::size_t kSequenceCapacity = 16;
// What a hit, a kill and an IK moment first need mid-play; parsed from JSON in that frame, each cost a
// frame spike of several milliseconds. They stay cached for the levels after.
constexpr std::string_view kPlayAssets[] = {"Effects/Bloods_Red", "Effects/SparksHit",
                                            "Materials/EnemyKilled", "Players/PlayerIkTransformTrail"};
constexpr const char* kPlaySounds[] = {"se_kick"};
constexpr float kDragPointSpacing = 0.1f;       // world units between accepted drag points
constexpr float kDragVibrationSpacing = 0.04f;  // share of the screen width between drag vibrations

// A missing asset only logs a warning, and a missing sound manager, clip manager or vibrator is
// skipped, so the level starts even when part of the warm-up cannot be done.
void PreloadPlayAssets(const Data& data) {
  for (std::string_view path : kPlayAssets) {
    if (!ResourcesUtil::Preload(path))
      platform::Log::Warning("[LevelUtil.StartLevel] nothing to preload at \"" + std::string(path) + "\"");
  }
  // Clips load on the loading thread; asking now has them decoded by the first hit.
  auto* system = data.game->system.get();
  Vorlan::SoundManager* sound = system ? system->soundManager.get() : nullptr;
  if (Vorlan::ClipManager* clips = sound ? sound->clipManager() : nullptr) {
    for (const char* name : kPlaySounds) clips->Load(name);
  }
  // The vibrator's device opens on first use (a scan of the game controllers); asking now puts that in the
  // level's loading frame rather than in the frame of the first hit.
  if (Vorlan::HyperCasual::IVibrator* vibrator = LevelUtil::Vibrator(data);
      vibrator && vibrator->VibrationEnabled())
    vibrator->HasVibrator();
}

void SetChildActive(const Data& data, const char* name, bool active) {
  if (platform::GameObject* child = LevelUtil::FindRootChild(data, name)) child->SetActive(active);
}

void VibrateWeak(const Data& data) {
  if (auto* vibrator = LevelUtil::Vibrator(data)) vibrator->VibrateWeak();
}

// A single NaN or infinite component makes the whole vector unusable.
bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// Without a level root nothing is changed. The player, enemies, IK times and time scales are
// stored before Player and Enemy get their own StartLevel call with the same data, so that both
// can find them filled in.
void LevelUtil::StartLevel(Data& data, float timeScale) {
  LevelData& level = *data.level;
  Level* root = level.root.get();
  if (!root) return;
  level.coroutines.reserve(kSequenceCapacity);
  PreloadPlayAssets(data);

  // Every marker of the level's timeline is an IK moment.
  level.playableDirector = root->GetComponent<platform::PlayableDirector>();
  // Cleared first because the list is rebuilt by appending; a second start would otherwise keep
  // the old times.
  level.ikTimes.clear();
  if (level.playableDirector && level.playableDirector->playableAsset()) {
    for (const auto& track : level.playableDirector->playableAsset()->tracks()) {
      for (const auto& marker : track->markers()) level.ikTimes.push_back(static_cast<float>(marker.time));
    }
    // Markers are gathered track by track: tracks with times 1, 5 and 3 give 1, 5, 3, and only
    // sorting puts them in playing order as 1, 3, 5.
    std::sort(level.ikTimes.begin(), level.ikTimes.end());
  }

  level.normalTimeScale = timeScale;
  level.timeScale = timeScale;
  // The lower limit follows the level's own speed: a level played at 0.8 gets 0.2.
  level.replayMinTimeScale = timeScale * 0.25f;

  level.player = root->GetComponentInChildren<Player>();
  // The position in this list matters: targetEnemyIndex selects from it.
  level.enemies.clear();
  for (Enemy* enemy : root->GetComponentsInChildren<Enemy>()) level.enemies.emplace_back(enemy);

  // Shakes play in real time, so they are felt while the game is nearly frozen.
  level.impulseSource = root->GetComponent<platform::ImpulseSource>();
  if (level.impulseSource) level.impulseSource->envelope().sustainTime = 0.3f;
  platform::ImpulseManager::instance().SetIgnoreTimeScale(true);

  SetChildActive(data, "Cameras", true);
  SetChildActive(data, "ReplayCameras", false);
  SetChildActive(data, "FailedCamera", false);

  if (Player* player = level.player.get()) player->StartLevel(data);
  for (const auto& enemy : level.enemies) {
    if (enemy) enemy->StartLevel(data);
  }

  // Added after the player and the enemies have started, so recording begins from a level that is
  // already set up.
  if (data.user->testReplay) {
    auto* recorder = root->gameObject()->AddComponent<LevelRecorder>();
    recorder->Record();
    level.levelRecorder = recorder;
  }
}

// The release frame counts as input too, so that a caller can still see the press end.
bool LevelUtil::InputEnabled(const Data& data) {
  const LevelData& level = *data.level;
  if (!level.process.ikEnabled || !level.player) return false;
  const DfButton* button = level.player->ikUiButton();
  return button && (button->justPointerDown() || button->justPointerUp() || button->pointerDown());
}

PlayerIkUi* LevelUtil::GetInput(const Data& data) {
  const LevelData& level = *data.level;
  const Player* player = level.player.get();
  const DfButton* button = player ? player->ikUiButton() : nullptr;
  // Outside the press frame the choice stays with the handle stored by JustPointerDown, so a drag
  // that passes close to another handle does not switch to it.
  if (!button || !button->justPointerDown()) return level.pointerDownIkUi.get();

  // The handles are children of the press area, so their local positions compare with the pointer's.
  const glm::vec3 pointer = button->transform()->InverseTransformPoint(platform::Input::mousePosition());
  PlayerIkUi* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  for (const auto& ui : player->iKUis()) {
    // Handles that are hidden, themselves or through a parent, cannot be picked. With none active
    // the result is null, and of two equally near handles the first in the list wins.
    if (!ui || !ui->gameObject()->activeInHierarchy()) continue;
    const float distance = glm::distance(ui->transform()->localPosition(), pointer);
    if (distance < best) {
      best = distance;
      nearest = ui.get();
    }
  }
  return nearest;
}

// Opens a drag. Both stored screen positions start at the pointer, so the first drag step measures
// its movement from the press and not from wherever the previous drag ended. The level's press
// state is set before the player is told, since the player receives the same data.
void LevelUtil::JustPointerDown(Data& data, PlayerIkUi& ui) {
  LevelData& level = *data.level;
  ui.JustPointerDown();
  const glm::vec3 pointer = platform::Input::mousePosition();
  level.pointerDown = true;
  level.pointerDownIkUi = &ui;
  level.prevPointerDownScreenPosition = pointer;
  Player* player = level.player.get();
  if (player) player->JustPointerDown(data);
  level.prevMouseVibrationPosition = pointer;
  if (player) player->SetTrail(data, ui.ikType(), true);
  if (data.user->drawLineVibration) VibrateWeak(data);
}

// The released handle stays in pointerDownIkUi; the pointerDown flag is what tells that it is no
// longer held, which is why GetEventData tests both.
void LevelUtil::JustPointerUp(Data& data, PlayerIkUi& ui) {
  ui.OnPointerUp();
  data.level->pointerDown = false;
  if (Player* player = data.level->player.get()) player->JustPointerUp(data);
}

void LevelUtil::PointerDown(Data& data, PlayerIkUi& ui) {
  LevelData& level = *data.level;
  ui.OnDrag();
  const glm::vec3 p = GetInputPosition(data, data.game->camera.get(), ui);
  if (PlayerIkTransform* target = ui.ikTransform()) target->SetPosition(p);
  // The last two accepted points give the direction of the strike.
  if (glm::distance(p, level.prevPointerDownPosition) > kDragPointSpacing) {
    level.prevPointerDownPosition = level.pointerDownPosition;
    level.pointerDownPosition = p;
  }
  const glm::vec3 pointer = platform::Input::mousePosition();
  // Must follow the GetInputPosition call above, which reads the old value to get the pointer's
  // movement since the last step. Updated earlier, that movement would be zero.
  level.prevPointerDownScreenPosition = pointer;
  // At least 1, so that a screen reporting no width cannot cause a division by zero.
  const auto screenWidth = static_cast<float>(std::max(platform::Screen::width(), 1));
  // Measuring in screen widths makes the vibration feel alike at different resolutions: on a
  // screen 1000 pixels wide the pointer has to travel more than 40 pixels.
  if (glm::distance(pointer, level.prevMouseVibrationPosition) / screenWidth > kDragVibrationSpacing) {
    level.prevMouseVibrationPosition = pointer;
    if (data.user->drawLineVibration) VibrateWeak(data);
  }
}

// Casts a ray from the camera through the handle's new screen position and meets it with the
// upright plane that holds both the fighter and the target enemy. Ground in front of that plane
// pulls the point back onto it.
glm::vec3 LevelUtil::GetInputPosition(const Data& data, const CameraManager* camera, const PlayerIkUi& ui) {
  const LevelData& level = *data.level;
  const PlayerIkTransform* target = ui.ikTransform();
  // Without a drag plane (no camera, fighter or target enemy) the effector target stays where it is.
  const glm::vec3 stay = target ? target->transform()->position() : glm::vec3(0.f);
  const platform::Camera* mainCamera = camera ? camera->mainCamera() : nullptr;
  const Player* player = level.player.get();
  const platform::Animator* fighter = player ? player->humanoid() : nullptr;
  // A negative index means no target. The cast turns it into a huge number, but the sign is tested
  // before the list is read.
  const auto index = static_cast<std::size_t>(level.targetEnemyIndex);
  const Enemy* enemy =
      level.targetEnemyIndex >= 0 && index < level.enemies.size() ? level.enemies[index].get() : nullptr;
  const platform::Animator* enemyAnimator = enemy ? enemy->animator() : nullptr;
  if (!mainCamera || !fighter || !enemyAnimator) return stay;

  // The pointer's movement is added to the handle's position, so grabbing a handle off its centre
  // does not make it jump to the pointer.
  const glm::vec3 s =
      ui.transform()->position() + (platform::Input::mousePosition() - level.prevPointerDownScreenPosition);
  const platform::Ray ray = mainCamera->ScreenPointToRay(s);
  const glm::vec3 p = fighter->transform()->position();
  const glm::vec3 e = enemyAnimator->transform()->position();
  // The cross product with the up axis gives a horizontal normal at right angles to the line
  // between the two. For p = (0, 0, 0) and e = (0, 0, 2) it is (2, 0, 0), and with m = (0, 0, 1)
  // the plane is x = 0.
  const glm::vec3 n = glm::cross(glm::vec3(0.f, 1.f, 0.f), e - p);
  const glm::vec3 m = (p + e) * 0.5f;
  glm::vec3 q = RaycastUtil::Plane(ray.origin, ray.direction, m, n);

  platform::RaycastHit hit;
  const std::int32_t groundMask = 1 << level.constants.layerGround;
  const glm::vec3 eye = mainCamera->transform()->position();
  // Ground nearer to the eye than q hides the plane point, so the ground point is used instead,
  // moved along n onto the plane. If q is NaN the comparison is false and the check below deals
  // with it.
  if (platform::Physics::Raycast(ray, hit, platform::kInfinity, groundMask) &&
      glm::distance(hit.point, eye) < glm::distance(q, eye)) {
    q = RaycastUtil::Plane(hit.point, n, m, n);
  }
  // A ray that gives no usable crossing leaves the target in place rather than writing NaN or
  // infinity into its transform.
  return Finite(q) ? q : stay;
}

bool LevelUtil::SetIkEnabled(const Data& data) {
  const LevelData& level = *data.level;
  return !level.process.setIk && !level.process.damage && !level.process.attack && !level.replay;
}

// Looser than SetIkEnabled: an attack or an IK moment in progress does not hold up the win.
bool LevelUtil::ClearLevelEnabled(const Data& data) {
  const LevelData& level = *data.level;
  return !level.process.damage && !level.replay;
}

// The physics step shrinks along with the time scale. At 0.25 it is 0.005 s of game time, which
// still makes 50 steps per real second, so slow motion stays smooth.
void LevelUtil::SetTimeScale(const Data& data) {
  const float scale = data.level->timeScale;
  platform::Time::SetTimeScale(scale);
  platform::Time::SetFixedDeltaTime(scale * 0.02f);
}

void LevelUtil::RunCoroutine(Data& data) {
  LevelData& level = *data.level;
  auto& runners = level.coroutines;
  // The size is read again on each pass, which is how runners appended by a step get their turn in
  // the same walk. Steps may only append: removing an entry from inside a step would shift the
  // list under the index.
  for (std::size_t i = 0; i < runners.size();) {
    // Hold the runner: a step may append to the list and move its storage.
    std::shared_ptr<ManualCoroutine> runner = runners[i];
    if (runner && runner->MoveNext()) {
      ++i;
    } else {
      // The index stays put, because the next runner has just moved into this slot. Empty entries
      // are dropped the same way.
      runners.erase(runners.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (level.enemyStopCoroutine) {
    std::shared_ptr<ManualCoroutine> ramp = level.enemyStopCoroutine;
    // The step may itself have put a new ramp in place. Comparing with the held pointer keeps a
    // finished ramp from clearing its successor.
    if (!ramp->MoveNext() && level.enemyStopCoroutine == ramp) level.enemyStopCoroutine.reset();
  }
}

// Clearing attack and setIk lets SetIkEnabled allow the next IK moment, unless a hit or the replay
// blocks it. With damageEnabled off, GetEventData passes over queued hits until it is set again.
void LevelUtil::EndAttack(Data& data) {
  LevelProcess& process = data.level->process;
  process.attack = false;
  process.setIk = false;
  process.damageEnabled = false;
}

std::shared_ptr<EventData> LevelUtil::GetEventData(const Data& data) {
  const LevelData& level = *data.level;
  const LevelProcess& process = level.process;
  if (process.attack || process.damage) return nullptr;
  const bool eventEnabled = process.eventEnabled();
  // A queued hit without damageEnabled does not block the rest: the search goes on to shields and
  // attacks.
  if (!level.damages.empty() && eventEnabled && process.damageEnabled) return level.damages.front();
  if (!eventEnabled) return nullptr;
  for (const auto& shield : level.shields) {
    // Only a shield of the current target enemy counts.
    if (shield && shield->enemy == level.targetEnemy) return shield;
  }
  const PlayerIkUi* held = level.pointerDownIkUi.get();
  if (!held || !level.pointerDown) return nullptr;
  for (const auto& attack : level.attacks) {
    // An attack counts only while the handle is held and if the collider that struck has that
    // handle's IK type, so another limb brushing the enemy does nothing.
    if (!attack || !attack->ikCollider || attack->ikCollider->ikType != held->ikType()) continue;
    const Enemy* enemy = attack->enemy.get();
    if (enemy && enemy == level.targetEnemy.get() && !enemy->killed()) return attack;
  }
  return nullptr;
}

// An event already taken from GetEventData stays valid after this, because the caller shares its
// ownership.
void LevelUtil::ClearEventData(Data& data) {
  data.level->damages.clear();
  data.level->shields.clear();
  data.level->attacks.clear();
}

platform::Routine LevelUtil::CoClearLevel(Data& data) {
  if (UiManager* ui = data.game->ui.get()) {
    platform::Routine screen = ui->CoClearLevel(data);
    co_yield screen;
  }
}

platform::Routine LevelUtil::CoFailLevel(Data& data) {
  if (UiManager* ui = data.game->ui.get()) {
    platform::Routine screen = ui->CoFailLevel(data);
    co_yield screen;
  }
}

platform::Routine LevelUtil::CoClearLevelAndReplay(Data& data) {
  {
    // The inner block ends the success routine's lifetime before the replay routine is created.
    // Without a UI manager the success part finishes at once and the replay follows directly.
    platform::Routine success = CoClearLevel(data);
    co_yield success;
  }
  platform::Routine replay = CoReplay(data);
  co_yield replay;
}

platform::Routine LevelUtil::CoReplay(Data& data) {
  const platform::Ref<platform::GameObject> replayCameras = FindRootChild(data, "ReplayCameras");
  if (!replayCameras) co_return;

  LevelData& level = *data.level;
  // From here on SetIkEnabled and ClearLevelEnabled answer false, so the replayed fight can
  // neither open an IK moment nor win the level again. This routine does not reset the flag.
  level.replay = true;
  SetChildActive(data, "Cameras", false);
  replayCameras->SetActive(true);
  // The frame number lets a replay be pictured at the same moment live and from a file.
  platform::Log::Info("[LevelUtil.CoReplay] the replay starts at frame " +
                      std::to_string(platform::Time::frameCount()));
  StartReplay(data, *replayCameras);
  // The UI, recorder and buttons are looked up anew in each frame, since any of them may be
  // missing. The loop also ends when the replay cameras are gone.
  while (replayCameras) {
    const UiManager* ui = data.game->ui.get();
    const UiReplay* replayScreen = ui ? ui->replay() : nullptr;
    const DfButton* next = replayScreen ? replayScreen->nextButton() : nullptr;
    if (next && next->justClicked()) co_return;
    const DfButton* save = replayScreen ? replayScreen->saveButton() : nullptr;
    if (save && save->justClicked()) LevelReplay::SaveToReplays(data);

    if (LevelRecorder* recorder = level.levelRecorder.get()) {
      // At the end of the recording everything is rewound before the attacks are read, so this
      // frame already uses the indices of the new round.
      if (recorder->normalizedTime() >= 1.f) StartReplay(data, *replayCameras);
      const auto& attacks = recorder->attacks();
      const auto end = static_cast<std::size_t>(std::max(recorder->endTimeIndex(), 0));
      // One frame can cover several recorded samples, so the whole range is walked, both ends
      // included, and no attack in between is lost. Indices 4 to 6 visit 4, 5 and 6, but a list of
      // 6 entries stops the walk after 5.
      for (auto i = static_cast<std::size_t>(std::max(recorder->startTimeIndex(), 0));
           i <= end && i < attacks.size(); ++i) {
        const AttackData* attack = attacks[i].get();
        if (!attack) continue;
        // Child 0 is the opening view set by StartReplay, so the enemies' cameras come one later:
        // enemy 0 uses child 1, enemy 1 uses child 2.
        ActivateOnly(*replayCameras, attack->enemyIndex + 1);
        if (Enemy* enemy = attack->enemy.get()) enemy->ReplayDamage(data, *attack);
      }
    }
    if (DebugManager* debug = data.game->debug.get()) debug->UpdateEvent(data);
    co_yield nullptr;
  }
}

// Runs at the first start and again for each loop, so everything called here must cope with being
// restarted. The timeline is set to zero and evaluated first, before the player, recorder and
// enemies begin their replay.
void LevelUtil::StartReplay(Data& data, platform::GameObject& replayCameras) {
  LevelData& level = *data.level;
  if (platform::PlayableDirector* director = level.playableDirector.get()) {
    director->SetTime(0.0);
    director->Evaluate();
  }
  if (Player* player = level.player.get()) player->StartReplay(data);
  if (LevelRecorder* recorder = level.levelRecorder.get()) recorder->StartReplay();
  if (UiManager* ui = data.game->ui.get()) ui->StartReplay();
  ActivateOnly(replayCameras, 0);
  for (const auto& enemy : level.enemies) {
    if (enemy) enemy->Replay(data);
  }
  if (CameraManager* camera = data.game->camera.get()) camera->StartReplay(data);
}

// An index beyond the last child switches all of them off: with 3 children, index 3 leaves none
// active.
void LevelUtil::ActivateOnly(platform::GameObject& parent, std::int32_t childIndex) {
  const auto& children = parent.transform()->children();
  for (std::size_t i = 0; i < children.size(); ++i)
    children[i]->gameObject()->SetActive(static_cast<std::int32_t>(i) == childIndex);
}

void LevelUtil::StartSequence(Data& data, platform::Routine routine) {
  // The first step runs inside the constructor, before the runner joins the list.
  auto runner = std::make_shared<ManualCoroutine>(std::move(routine), true);
  // A sequence started from within that first step is already in the list, ahead of this one. A
  // routine that finished in its first step still joins and is removed by the next RunCoroutine
  // walk.
  data.level->coroutines.push_back(std::move(runner));
}

// Turns a failed load into a null result, so that a missing effect costs a warning and not the
// rest of the sequence that asked for it.
platform::GameObject* LevelUtil::TryInstantiate(std::string_view path, platform::Transform* parent) {
  try {
    return ResourcesUtil::Instantiate(path, parent);
  } catch (const std::exception& error) {
    platform::Log::Warning(std::string("[LevelUtil] ") + error.what());
    return nullptr;
  }
}

void LevelUtil::PlayEffect(Data& data, std::string_view path, const glm::vec3& position, float scale) {
  Level* root = data.level->root.get();
  platform::GameObject* effect = TryInstantiate(path, root ? root->transform() : nullptr);
  if (!effect) return;
  // The position is in world space, but the scale is local, so a scaled level root would scale the
  // effect as well.
  effect->transform()->SetPosition(position);
  effect->transform()->SetLocalScale(glm::vec3(scale));
}

// Looks one level deep and returns the first match. Whether the child is active is not tested, as
// CoReplay has to find the cameras that StartLevel switched off.
platform::GameObject* LevelUtil::FindRootChild(const Data& data, std::string_view name) {
  const Level* root = data.level->root.get();
  if (!root) return nullptr;
  for (platform::Transform* child : root->transform()->children()) {
    if (child->gameObject()->name() == name) return child->gameObject();
  }
  return nullptr;
}

// Recorders that are gone and objects without a body are skipped. The speeds are cleared while the
// body is still simulated, before it becomes kinematic.
void LevelUtil::HoldRecordedBodies(const std::vector<platform::Ref<TransformRecorder>>& recorders) {
  for (const auto& recorder : recorders) {
    const TransformRecorder* r = recorder.get();
    platform::Rigidbody* body = r ? r->gameObject()->GetComponent<platform::Rigidbody>() : nullptr;
    if (!body) continue;
    body->SetVelocity(glm::vec3(0.f));
    body->SetAngularVelocity(glm::vec3(0.f));
    body->SetIsKinematic(true);
  }
}

Vorlan::HyperCasual::IVibrator* LevelUtil::Vibrator(const Data& data) {
  auto* system = data.game->system.get();
  return system ? &system->Vibrator() : nullptr;
}

Vorlan::SoundManager* LevelUtil::SoundManagerOf(const Data& data) {
  auto* system = data.game ? data.game->system.get() : nullptr;
  return system ? system->soundManager.get() : nullptr;
}

// Without a sound manager the call does nothing, so callers need no check of their own.
void LevelUtil::PlaySe(const Data& data, const std::string& name) {
  if (Vorlan::SoundManager* sound = SoundManagerOf(data)) sound->PlaySe(name, 0.f, false, true, 1.f, 0.f);
}
