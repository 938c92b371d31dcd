#pragma once

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Rect.h"
#include "platform/resources/ContentReader.h"

namespace platform {

// The UI placement of an object inside its parent's rectangle: anchors (fractions of the parent rect),
// pivot (fraction of this rect), size delta and anchored position (of the pivot, from the anchor reference
// point), in the parent's local units.
//
// The object's Transform stays the one truth for its position: the anchored position is read from and
// written to the local position's x and y. When the parent's rectangle changes (a new screen size), the
// layout pass moves the object so that its anchored position is kept. So code may move a UI object through
// its Transform (world position = screen pixels under an overlay canvas) and the layout follows.
class RectTransform final : public Component {
 public:
  static void Describe(FieldSet<RectTransform>& fields);

  glm::vec2 anchorMin() const { return _anchorMin; }
  glm::vec2 anchorMax() const { return _anchorMax; }
  glm::vec2 pivot() const { return _pivot; }
  glm::vec2 sizeDelta() const { return _sizeDelta; }
  glm::vec2 anchoredPosition() const;
  // Anchor and pivot changes keep the anchored position.
  void SetAnchorMin(glm::vec2 v);
  void SetAnchorMax(glm::vec2 v);
  void SetPivot(glm::vec2 v);
  void SetSizeDelta(glm::vec2 v) { _sizeDelta = v; }
  void SetAnchoredPosition(glm::vec2 v);
  // Anchors together at the current anchor minimum, and this size.
  void SetSize(glm::vec2 size);

  // This rectangle in its own local space (the pivot at the origin).
  Rect rect() const;
  // Corners in world space: bottom left, top left, top right, bottom right.
  void GetWorldCorners(glm::vec3 (&corners)[4]) const;
  // Whether a screen point (world x, y under an overlay canvas) lies inside.
  bool ContainsScreenPoint(glm::vec2 point) const;

  // Layout: places this object in the parent rectangle (in the parent's local space).
  void ApplyLayout(const Rect& parentRect);
  bool placed() const { return _placed; }

  void Awake() override;

 private:
  friend class Canvas;
  // The canvas's own rectangle: the whole canvas, centred.
  void PlaceAsCanvas(glm::vec2 size);
  glm::vec2 AnchorReference(const Rect& parentRect) const;

  glm::vec2 _anchorMin{0.5f};
  glm::vec2 _anchorMax{0.5f};
  glm::vec2 _pivot{0.5f};
  glm::vec2 _sizeDelta{100.f};
  glm::vec2 _anchoredPosition{0.f};  // authoritative only until the first layout
  Rect _parentRect;
  bool _placed = false;
};

}  // namespace platform
