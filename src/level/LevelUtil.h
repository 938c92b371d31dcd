#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "core/Data.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace platform {
class GameObject;
class Transform;
}  // namespace platform
namespace Vorlan {
class SoundManager;
}
namespace Vorlan::HyperCasual {
class IVibrator;
}
class CameraManager;
class PlayerIkUi;
class TransformRecorder;

// The rules of a level, as operations on the state tree.
class LevelUtil {
 public:
  // Sets the level up for its normal playing speed `timeScale`.
  static void StartLevel(Data& data, float timeScale);
  // The handles take input in this frame: an IK moment accepts it and the press area is pressed, held or
  // released.
  static bool InputEnabled(const Data& data);
  // The handle the pointer works on: in the frame of a press the active handle nearest to the pointer,
  // otherwise the one pressed earlier (or none).
  static PlayerIkUi* GetInput(const Data& data);
  static void JustPointerDown(Data& data, PlayerIkUi& ui);
  // A held handle is dragged (every frame while held).
  static void PointerDown(Data& data, PlayerIkUi& ui);
  static void JustPointerUp(Data& data, PlayerIkUi& ui);
  // The world point the drag aims at: on the vertical plane between the fighter and the target enemy, never
  // below the visible ground.
  static glm::vec3 GetInputPosition(const Data& data, const CameraManager* camera, const PlayerIkUi& ui);
  // An IK moment may start: none, no attack and no hit in progress, and no replay.
  static bool SetIkEnabled(const Data& data);
  // The level may be marked as won: no hit in progress and no replay.
  static bool ClearLevelEnabled(const Data& data);
  // Pushes the level's time scale to the engine, with a physics step of 0.02 s of real time.
  static void SetTimeScale(const Data& data);
  // Steps the level's runners; finished ones are removed, runners added during the walk are stepped too.
  static void RunCoroutine(Data& data);
  static void EndAttack(Data& data);
  // The one event to act on in this frame: a hit before a block before an attack; none while an attack or
  // a hit is being played.
  static std::shared_ptr<EventData> GetEventData(const Data& data);
  static void ClearEventData(Data& data);

  // The end-of-level flows.
  static platform::Routine CoClearLevel(Data& data);
  static platform::Routine CoFailLevel(Data& data);
  // The success screen, then the replay of the level until the replay screen's next button is clicked.
  static platform::Routine CoClearLevelAndReplay(Data& data);
  // The replay of the level's recording, looped until the replay screen's next button is clicked; ends at
  // once when the level has no replay cameras.
  static platform::Routine CoReplay(Data& data);

  // Starts a level sequence: its first step runs now, the rest in the level's runner walk.
  static void StartSequence(Data& data, platform::Routine routine);
  // The template at `path` under `parent`; logs a warning and answers null when there is none.
  static platform::GameObject* TryInstantiate(std::string_view path, platform::Transform* parent);
  // An effect template under the level root at `position`, scaled by `scale`.
  static void PlayEffect(Data& data, std::string_view path, const glm::vec3& position, float scale);
  // The system service's vibrator, or null without the service.
  static Vorlan::HyperCasual::IVibrator* Vibrator(const Data& data);
  // A sound effect at its authored level, not looped, stopping the same effect first.
  static void PlaySe(const Data& data, const std::string& name);
  // The game's sound manager, or null.
  static Vorlan::SoundManager* SoundManagerOf(const Data& data);
  // The level root's direct child named `name`, or null.
  static platform::GameObject* FindRootChild(const Data& data, std::string_view name);
  // Makes the bodies of recorded objects kinematic and still: their recorders pose them in the replay, and
  // a simulated body would only fall and collide between two recorded poses, costing physics for nothing.
  static void HoldRecordedBodies(const std::vector<platform::Ref<TransformRecorder>>& recorders);

 private:
  static void StartReplay(Data& data, platform::GameObject& replayCameras);
  static void ActivateOnly(platform::GameObject& parent, std::int32_t childIndex);
};
