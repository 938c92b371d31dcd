#pragma once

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

  Routine CoStartLevel(Data& data);
  void ManualUpdate(Data& data);
  void ManualLateUpdate(Data& data);

  // Timeline entry points.
  void SetClearLevel();

  float timeScale() const { return _timeScale; }

 private:
  float _timeScale = 1.f;
  Data* _data = nullptr;
};
