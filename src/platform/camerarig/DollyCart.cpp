/*
 * Carries an object along a path: Update moves the stored position on by the speed, and
 * SetCartPosition brings it into range, stores it and places the object.
 */
#include "platform/camerarig/DollyCart.h"

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace platform {

void DollyCart::Describe(FieldSet<DollyCart>& fields) {
  fields.Field("path", &DollyCart::_path)
      .Field("positionUnits", &DollyCart::_positionUnits)
      .Field("position", &DollyCart::_position)
      .Field("speed", &DollyCart::_speed);
}

void DollyCart::DescribeTimelineTargets(TimelineTargetSet<DollyCart>& targets) {
  targets.FloatField("position", &DollyCart::_position);
}

void DollyCart::Update() {
  SetCartPosition(_position + _speed * Time::deltaTime());
}

void DollyCart::SetCartPosition(float position) {
  const CameraPath* path = _path.get();
  // Without a path the position stays as it was too, so the cart does not run ahead while waiting
  // for one.
  if (!path) return;
  // Stores the wrapped or clamped value, so on a loop of length 10 a step of 0.5 from 9.8
  // continues from 0.3.
  _position = path->StandardizeUnit(position, _positionUnits);
  transform()->SetPositionAndRotation(path->EvaluatePosition(_position, _positionUnits),
                                      path->EvaluateOrientation(_position, _positionUnits));
}

}  // namespace platform
