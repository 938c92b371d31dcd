/*
 * Ties a graphic to its rectangle, which is looked up on demand, and to its canvas, which is told
 * when the graphic is destroyed.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace platform {

Graphic::~Graphic() {
  if (Canvas* c = _canvas.get()) c->Forget(this);
}

Canvas* Graphic::canvas() const {
  return _canvas.get();
}

RectTransform* Graphic::rectTransform() const {
  // A failed lookup is not remembered, so the next call searches again.
  if (!_rect && gameObject()) _rect = gameObject()->GetComponent<RectTransform>();
  return _rect.get();
}

bool Graphic::Raycast(glm::vec2 screenPoint) const {
  const RectTransform* rt = rectTransform();
  return rt && rt->ContainsScreenPoint(screenPoint);
}

void Graphic::Awake() {
  if (!rectTransform()) _rect = gameObject()->AddComponent<RectTransform>();
}

}  // namespace platform
