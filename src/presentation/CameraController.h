#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"

namespace Vorlan {

// Eases a camera towards goals (position, look-at target, up vector and optionally field of view) at one
// stiffness, and fits goals that frame a sphere or a set of points. Not a component: its owner calls
// ManualUpdate once per frame.
class CameraController {
 public:
  // Starts where the camera is, looking where it looks.
  CameraController(platform::Camera* camera, platform::Transform* controlTransform, bool processFov);

  glm::vec3 PositionGoal() const { return _positionGoal; }
  void SetPositionGoal(const glm::vec3& goal) { _positionGoal = goal; }
  glm::vec3 TargetGoal() const { return _targetGoal; }
  void SetTargetGoal(const glm::vec3& goal) { _targetGoal = goal; }
  float FieldOfViewGoal() const { return _fieldOfViewGoal; }
  void SetFieldOfViewGoal(float degrees) { _fieldOfViewGoal = degrees; }
  float Stiffness() const { return _stiffness; }
  void SetStiffness(float stiffness) { _stiffness = stiffness; }
  glm::vec3 UpVectorGoal() const { return _upVectorGoal; }
  void SetUpVectorGoal(const glm::vec3& goal) { _upVectorGoal = goal; }

  glm::vec3 position() const { return _position; }
  glm::vec3 target() const { return _target; }
  glm::vec3 upVector() const { return _upVector; }

  void ManualUpdate(float deltaTime) { UpdateInterpolation(deltaTime); }
  // Moves every value the fraction Stiffness x deltaTime (unclamped) of the way to its goal; the look
  // direction swings towards the goal's rather than the target point sliding straight.
  void UpdateInterpolation(float deltaTime);
  // Jumps to the goals.
  void Converge();

  // Goals that frame a sphere seen along `forward`, with margins as fractions of the screen height. Margins
  // that add up to the whole screen or more leave the goals as they are, as does an empty point list below.
  void FitByMoveSphere(const glm::vec3& forward, const glm::vec3& center, float radius, float topMargin,
                       float bottomMargin);
  // Goals that keep looking along `forward` from where the camera is and bring all `points` inside the view
  // with the margins (fractions of the screen height, top and bottom, and width, left and right).
  void FitByMove(const glm::vec3& forward, float topMargin, float bottomMargin, float leftMargin,
                 float rightMargin, const std::vector<glm::vec3>& points);

 private:
  void Place(const glm::vec3& up);

  platform::Ref<platform::Camera> _camera;
  platform::Ref<platform::Transform> _controlTransform;
  bool _processFov = false;
  glm::vec3 _position{0.f};
  glm::vec3 _target{0.f, 0.f, 1.f};
  glm::vec3 _upVector{0.f, 1.f, 0.f};
  glm::vec3 _positionGoal{0.f};
  glm::vec3 _targetGoal{0.f, 0.f, 1.f};
  glm::vec3 _upVectorGoal{0.f, 1.f, 0.f};
  float _fieldOfViewGoal = 60.f;
  float _stiffness = 1.f;
};

}  // namespace Vorlan
