#pragma once

#include <cstddef>
#include <memory>

#include "core/Data.h"
#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"
#include "platform/timeline/TimelineTargets.h"

// The controller on the root of every level template: runs the level's life as a routine and is called by
// the level's timeline at its markers.
class Level final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<Level>& fields);
  // The entry points that the level's timeline markers call.
  static void DescribeTimelineTargets(platform::TimelineTargetSet<Level>& targets);
  // How many pose recorders a level built from `instance` gets at its start when it records the replay:
  // one per object of the fighter's body and of each enemy's.
  static std::size_t RecordedObjectCount(const platform::GameObject& instance);

  Routine CoStartLevel(Data& data);
  void ManualUpdate(Data& data);
  void ManualLateUpdate(Data& data);

  // Timeline entry points. The five limb names only tell the authored markers apart: each starts an IK
  // moment exactly as SetIk does.
  void SetIk();
  void SetBody() { SetIk(); }
  void SetLeftHand() { SetIk(); }
  void SetRightHand() { SetIk(); }
  void SetLeftLeg() { SetIk(); }
  void SetRightLeg() { SetIk(); }
  void SetClearLevel();

  // The sequences of an IK moment.
  Routine CoSetIk();
  Routine CoSetIkTimeScale();
  Routine CoAttack(Data& data, std::shared_ptr<AttackData> attackData);
  Routine CoResetIk(Data& data);
  Routine CoShield(Data& data, std::shared_ptr<ShieldData> shieldData);
  Routine CoDamage(Data& data, std::shared_ptr<DamageData> damageData);

  float timeScale() const { return _timeScale; }
  // For levels driven without their routine (tools and tests).
  void SetData(Data* data) { _data = data; }

 private:
  // After a wait of `delay` seconds of real time, the level's time scale goes back to normal over
  // `duration` seconds of real time.
  static Routine CoReturnTimeScale(Data& data, float delay, float duration);

  float _timeScale = 1.f;
  Data* _data = nullptr;
};
