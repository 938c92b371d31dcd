#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "core/Enums.h"
#include "level/PlayerIkTransform.h"
#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"
#include "platform/ui/Image.h"

namespace platform {
class Camera;
class RectTransform;
class Sprite;
}  // namespace platform

// The on-screen handle of one body part: sits on its bone's screen position (or, while held, on its dragged
// effector target) and shows another sprite and colour while held.
class PlayerIkUi final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<PlayerIkUi>& fields);

  PlayerIkType ikType() const { return _ikType; }
  PlayerIkTransform* ikTransform() const { return _ikTransform.get(); }
  platform::Image* image() const { return _image.get(); }
  bool pointerDown() const { return _pointerDown; }
  glm::vec2 drag() const { return _drag; }
  bool justPointerDown() const { return _justPointerDown; }
  bool justPointerUp() const { return _justPointerUp; }

  // `camera` is the level's main camera.
  void StartLevel(platform::Camera* camera, const std::vector<PlayerIkTransform*>& ikTransforms);
  void JustPointerDown();
  void OnDrag();
  void OnPointerUp();
  void ManualLateUpdate();

  void OnDisable() override;

 private:
  void ShowSprite(const std::shared_ptr<platform::Sprite>& sprite, const glm::vec4& color);

  PlayerIkType _ikType = PlayerIkType::None;
  platform::Ref<platform::Image> _image;
  platform::Ref<platform::Camera> _camera;
  platform::Ref<PlayerIkTransform> _ikTransform;
  platform::Ref<platform::RectTransform> _rectTransform;
  bool _pointerDown = false;
  glm::vec2 _prevPosition{0.f};
  glm::vec2 _drag{0.f};
  bool _justPointerDown = false;
  bool _justPointerUp = false;
  glm::vec4 _uiColor{0.f, 0.f, 0.f, 1.f};
  std::shared_ptr<platform::Sprite> _normalSprite;
  std::shared_ptr<platform::Sprite> _activeSprite;
};
