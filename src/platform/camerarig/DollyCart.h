#pragma once

#include "platform/camerarig/CameraPath.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/resources/ContentReader.h"
#include "platform/timeline/TimelineTargets.h"

namespace platform {

// Moves its object along a path at a steady speed, facing the way it travels. Characters and cameras ride
// one; disabling it leaves the object where it is.
//
// Content fields: "path" (object path of a CameraPath), "positionUnits" ("PathUnits", "Distance",
// "Normalized"; Distance by default), "position", "speed" (units of position per second of game time).
class DollyCart final : public Component {
 public:
  static void Describe(FieldSet<DollyCart>& fields);

  CameraPath* path() const { return _path.get(); }
  void SetPath(CameraPath* path) { _path = path; }
  PathPositionUnits positionUnits() const { return _positionUnits; }
  void SetPositionUnits(PathPositionUnits units) { _positionUnits = units; }
  float position() const { return _position; }
  void SetPosition(float position) { _position = position; }
  float speed() const { return _speed; }
  void SetSpeed(float speed) { _speed = speed; }

  void Update() override;
  // Places the object at `position` on the path (standardised first).
  void SetCartPosition(float position);

  // Timelines may animate "position".
  static void DescribeTimelineTargets(TimelineTargetSet<DollyCart>& targets);

 private:
  Ref<CameraPath> _path;
  float _position = 0.f;
  PathPositionUnits _positionUnits = PathPositionUnits::Distance;
  float _speed = 0.f;
};

}  // namespace platform
