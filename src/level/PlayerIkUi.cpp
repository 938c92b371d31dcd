/*
 * Places a limb's handle on the screen over its target or bone and adds up pointer movement while
 * it is dragged. StartLevel links the handle to the target of its type and leaves it hidden.
 * Pointer events set flags and the drag total, and ManualLateUpdate reads the pressed state, picks
 * position and sprite, then clears the one-frame flags.
 */
#include "level/PlayerIkUi.h"

#include "level/PlayerIkTransform.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"

namespace {
// Opaque green at alpha 200 of 255.
constexpr glm::vec4 kHeldColor{0.f, 1.f, 0.f, 200.f / 255.f};
constexpr glm::vec3 kHandleScale{0.75f};

glm::vec2 PointerPosition() {
  const glm::vec3 p = platform::Input::mousePosition();
  return {p.x, p.y};
}
}  // namespace

void PlayerIkUi::Describe(platform::FieldSet<PlayerIkUi>& fields) {
  fields.Field("_ikType", &PlayerIkUi::_ikType)
      .Field("_image", &PlayerIkUi::_image)
      .Field("_uiColor", &PlayerIkUi::_uiColor);
}

void PlayerIkUi::StartLevel(platform::Camera* camera, const std::vector<PlayerIkTransform*>& ikTransforms) {
  _camera = camera;
  _ikTransform = nullptr;
  for (PlayerIkTransform* target : ikTransforms) {
    if (target && target->ikType() == _ikType) {
      _ikTransform = target;
      break;
    }
  }
  _rectTransform = GetComponent<platform::RectTransform>();
  _pointerDown = false;
  if (!_image) _image = GetComponent<platform::Image>();
  if (platform::Image* image = _image.get()) {
    image->SetColor(_uiColor);
    image->SetSprite(nullptr);
  }
  _normalSprite = platform::Resources::Load<platform::Sprite>("Sprites/player_ik_ui_normal");
  _activeSprite = platform::Resources::Load<platform::Sprite>("Sprites/player_ik_ui_active");
  // Hidden until the fighter shows it; the late update places it and gives it a sprite.
  gameObject()->SetActive(false);
}

void PlayerIkUi::JustPointerDown() {
  _pointerDown = true;
  _drag = glm::vec2(0.f);
  _prevPosition = PointerPosition();
  _justPointerDown = true;
}

void PlayerIkUi::OnDrag() {
  const glm::vec2 p = PointerPosition();
  // Sums the steps since the press: x going 100, 104, 109 gives 4 and then 9.
  _drag += p - _prevPosition;
  _prevPosition = p;
}

void PlayerIkUi::OnPointerUp() {
  _justPointerUp = true;
  _pointerDown = false;
}

void PlayerIkUi::ShowSprite(const std::shared_ptr<platform::Sprite>& sprite, const glm::vec4& color) {
  platform::Image* image = _image.get();
  // Sprites are compared, not colours, so a new colour takes effect only together with a new
  // sprite.
  if (!image || image->sprite() == sprite) return;
  image->SetColor(color);
  image->SetSprite(sprite);
  image->SetNativeSize();
  // Applied on top of the sprite's native size: 128 wide shows as 96.
  image->transform()->SetLocalScale(kHandleScale);
}

void PlayerIkUi::ManualLateUpdate() {
  PlayerIkTransform* target = _ikTransform.get();
  platform::Camera* camera = _camera.get();
  if (target && camera && gameObject()->activeInHierarchy()) {
    if (_pointerDown) {
      const glm::vec3 a = camera->WorldToScreenPoint(target->transform()->position());
      // The projected depth is dropped, leaving the handle flat on the canvas.
      transform()->SetPosition({a.x, a.y, 0.f});
      ShowSprite(_activeSprite, kHeldColor);
    } else {
      // When not held, the handle sits on the animated bone, or on the target if there is none.
      platform::Transform* bone = target->boneTransform();
      const glm::vec3 b =
          camera->WorldToScreenPoint(bone ? bone->position() : target->transform()->position());
      transform()->SetPosition({b.x, b.y, 0.f});
      ShowSprite(_normalSprite, _uiColor);
    }
  }
  // Cleared even while hidden, so a press or release is visible for one late update at most.
  _justPointerDown = false;
  _justPointerUp = false;
}

void PlayerIkUi::OnDisable() {
  _pointerDown = false;
  _justPointerDown = false;
  _justPointerUp = false;
  if (platform::Image* image = _image.get()) {
    // Without a sprite, the next ShowSprite sees a difference and restores sprite, colour and
    // size.
    image->SetSprite(nullptr);
    image->SetNativeSize();
  }
}
