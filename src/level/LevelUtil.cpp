#include "level/LevelUtil.h"

#include <algorithm>

#include "level/Level.h"
#include "platform/camerarig/Impulse.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/timeline/PlayableDirector.h"
#include "platform/timeline/TimelineAsset.h"
#include "presentation/LevelRecorder.h"

namespace {
void SetChildActive(platform::Transform* root, const char* name, bool active) {
  for (platform::Transform* child : root->children()) {
    if (child->gameObject()->name() == name) {
      child->gameObject()->SetActive(active);
      return;
    }
  }
}
}  // namespace

void LevelUtil::StartLevel(Data& data, float timeScale) {
  LevelData& level = *data.level;
  Level* root = level.root.get();
  if (!root) return;

  // Every marker of the level's timeline is an IK moment.
  level.playableDirector = root->GetComponent<platform::PlayableDirector>();
  level.ikTimes.clear();
  if (level.playableDirector && level.playableDirector->playableAsset()) {
    for (const auto& track : level.playableDirector->playableAsset()->tracks()) {
      for (const auto& marker : track->markers()) level.ikTimes.push_back(static_cast<float>(marker.time));
    }
    std::sort(level.ikTimes.begin(), level.ikTimes.end());
  }

  level.normalTimeScale = timeScale;
  level.timeScale = timeScale;
  level.replayMinTimeScale = timeScale * 0.25f;

  // Shakes play in real time, so they are felt while the game is nearly frozen.
  level.impulseSource = root->GetComponent<platform::ImpulseSource>();
  if (level.impulseSource) level.impulseSource->envelope().sustainTime = 0.3f;
  platform::ImpulseManager::instance().SetIgnoreTimeScale(true);

  platform::Transform* t = root->transform();
  SetChildActive(t, "Cameras", true);
  SetChildActive(t, "ReplayCameras", false);
  SetChildActive(t, "FailedCamera", false);

  if (data.user->testReplay) {
    auto* recorder = root->gameObject()->AddComponent<LevelRecorder>();
    recorder->Record();
    level.levelRecorder = recorder;
  }
}

bool LevelUtil::SetIkEnabled(const Data& data) {
  const LevelData& level = *data.level;
  return !level.process.setIk && !level.process.damage && !level.process.attack && !level.replay;
}

bool LevelUtil::ClearLevelEnabled(const Data& data) {
  const LevelData& level = *data.level;
  return !level.process.damage && !level.replay;
}

void LevelUtil::SetTimeScale(const Data& data) {
  const float scale = data.level->timeScale;
  platform::Time::SetTimeScale(scale);
  platform::Time::SetFixedDeltaTime(scale * 0.02f);
}

void LevelUtil::RunCoroutine(Data& data) {
  LevelData& level = *data.level;
  auto& runners = level.coroutines;
  for (std::size_t i = 0; i < runners.size();) {
    // Hold the runner: a step may append to the list and move its storage.
    std::shared_ptr<ManualCoroutine> runner = runners[i];
    if (runner && runner->MoveNext()) {
      ++i;
    } else {
      runners.erase(runners.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (level.enemyStopCoroutine) {
    std::shared_ptr<ManualCoroutine> ramp = level.enemyStopCoroutine;
    if (!ramp->MoveNext() && level.enemyStopCoroutine == ramp) level.enemyStopCoroutine.reset();
  }
}

void LevelUtil::EndAttack(Data& data) {
  LevelProcess& process = data.level->process;
  process.attack = false;
  process.setIk = false;
  process.damageEnabled = false;
}

void LevelUtil::ClearEventData(Data& data) {
  data.level->damages.clear();
  data.level->shields.clear();
  data.level->attacks.clear();
}
