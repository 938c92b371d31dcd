/*
 * Derives a rectangle's size and position from its parent's rectangle, and maps it to and from
 * world space. The first layout writes the stored anchored position into the Transform; from then
 * on the local position holds the truth and the stored value is no longer read. The parent
 * rectangle of the last layout is kept, since both the size and the anchored position are computed
 * against it.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"

namespace platform {

void RectTransform::Describe(FieldSet<RectTransform>& fields) {
  fields.Field("anchorMin", &RectTransform::_anchorMin)
      .Field("anchorMax", &RectTransform::_anchorMax)
      .Field("pivot", &RectTransform::_pivot)
      .Field("sizeDelta", &RectTransform::_sizeDelta)
      .Field("anchoredPosition", &RectTransform::_anchoredPosition);
}

glm::vec2 RectTransform::AnchorReference(const Rect& parentRect) const {
  // The pivot picks a point between the anchors. With anchors 0 and 1, pivot 0.25 and a parent
  // from x = -400, 800 wide, the reference is -400 + 800 * 0.25 = -200.
  const glm::vec2 anchor = _anchorMin + (_anchorMax - _anchorMin) * _pivot;
  return parentRect.position() + parentRect.size() * anchor;
}

glm::vec2 RectTransform::anchoredPosition() const {
  if (!_placed) return _anchoredPosition;
  return glm::vec2(transform()->localPosition()) - AnchorReference(_parentRect);
}

void RectTransform::SetAnchoredPosition(glm::vec2 v) {
  _anchoredPosition = v;
  if (!_placed) return;
  const glm::vec2 p = AnchorReference(_parentRect) + v;
  transform()->SetLocalPosition(glm::vec3(p, transform()->localPosition().z));
}

void RectTransform::SetAnchorMin(glm::vec2 v) {
  // Must be read before the anchor changes, because the value is measured from the anchor
  // reference. Written back afterwards, it moves the object instead of changing the offset.
  const glm::vec2 kept = anchoredPosition();
  _anchorMin = v;
  SetAnchoredPosition(kept);
}
void RectTransform::SetAnchorMax(glm::vec2 v) {
  const glm::vec2 kept = anchoredPosition();
  _anchorMax = v;
  SetAnchoredPosition(kept);
}
void RectTransform::SetPivot(glm::vec2 v) {
  const glm::vec2 kept = anchoredPosition();
  _pivot = v;
  SetAnchoredPosition(kept);
}

void RectTransform::SetSize(glm::vec2 size) {
  // With equal anchors the parent adds nothing to the size, so the size delta alone is the size.
  SetAnchorMax(_anchorMin);
  _sizeDelta = size;
}

Rect RectTransform::rect() const {
  // Anchors 0 and 1 in a parent 800 wide with a size delta of -20 give 780; pivot 0.5 then puts x
  // from -390 to 390.
  const glm::vec2 size = _parentRect.size() * (_anchorMax - _anchorMin) + _sizeDelta;
  return Rect(-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y);
}

void RectTransform::GetWorldCorners(glm::vec3 (&corners)[4]) const {
  const Rect r = rect();
  const Transform& t = *transform();
  corners[0] = t.TransformPoint(glm::vec3(r.xMin(), r.yMin(), 0.f));
  corners[1] = t.TransformPoint(glm::vec3(r.xMin(), r.yMax(), 0.f));
  corners[2] = t.TransformPoint(glm::vec3(r.xMax(), r.yMax(), 0.f));
  corners[3] = t.TransformPoint(glm::vec3(r.xMax(), r.yMin(), 0.f));
}

bool RectTransform::ContainsScreenPoint(glm::vec2 point) const {
  // The screen is the world plane z = 0 seen straight on: map the point along the view axis into the local
  // plane, which handles rotation about z and any scale.
  const glm::mat4 toLocal = transform()->worldToLocalMatrix();
  const glm::vec3 origin(toLocal * glm::vec4(point, 0.f, 1.f));
  const glm::vec3 axis(toLocal * glm::vec4(0.f, 0.f, 1.f, 0.f));
  glm::vec2 local(origin);
  // Slides along the view axis to local z = 0. A rectangle seen edge-on has axis.z = 0, which
  // would divide by zero.
  if (axis.z != 0.f) local = glm::vec2(origin - axis * (origin.z / axis.z));
  return rect().Contains(local);
}

void RectTransform::ApplyLayout(const Rect& parentRect) {
  Transform& t = *transform();
  if (!_placed) {
    _placed = true;
    _parentRect = parentRect;
    const glm::vec2 p = AnchorReference(parentRect) + _anchoredPosition;
    t.SetLocalPosition(glm::vec3(p, t.localPosition().z));
    return;
  }
  if (parentRect == _parentRect) return;
  // Shifting by the difference keeps moves made through the Transform: if the reference goes from
  // 400 to 500, an object at 430 goes to 530 and its offset stays 30.
  const glm::vec2 shift = AnchorReference(parentRect) - AnchorReference(_parentRect);
  _parentRect = parentRect;
  if (shift != glm::vec2(0.f)) t.SetLocalPosition(t.localPosition() + glm::vec3(shift, 0.f));
}

void RectTransform::PlaceAsCanvas(glm::vec2 size) {
  _anchorMin = _anchorMax = _pivot = glm::vec2(0.5f);
  _sizeDelta = size;
  _parentRect = Rect();
  _placed = true;
}

void RectTransform::Awake() {
  // Objects made under a laid-out parent are placed at once, so that code running before the next layout
  // pass sees them where they belong.
  if (_placed) return;
  Transform* parent = transform()->parent();
  if (!parent) return;
  // A parent not yet placed has no settled rectangle, so this object then waits for a layout pass.
  if (auto* canvas = parent->gameObject()->GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
    ApplyLayout(canvas->rect());
  } else if (auto* parentRect = parent->gameObject()->GetComponent<RectTransform>();
             parentRect && parentRect->placed()) {
    ApplyLayout(parentRect->rect());
  }
}

}  // namespace platform
