#pragma once

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/resources/ContentReader.h"

namespace platform {

class Canvas;
class RectTransform;
class OverlayBatch;

// Something a canvas draws in its RectTransform: a colour, whether it takes pointer hits, and the quads it
// makes. An object with a graphic always has a RectTransform (one is added when missing).
class Graphic : public Component {
 public:
  ~Graphic() override;

  const glm::vec4& color() const { return _color; }
  void SetColor(const glm::vec4& color) { _color = color; }
  // A second colour multiplied in, owned by the selectable that drives this graphic (pressed and disabled
  // looks), so that code setting `color` and the selectable do not fight.
  const glm::vec4& tint() const { return _tint; }
  void SetTint(const glm::vec4& tint) { _tint = tint; }
  bool raycastTarget() const { return _raycastTarget; }
  void SetRaycastTarget(bool target) { _raycastTarget = target; }

  RectTransform* rectTransform() const;
  // The root canvas that drew it last (empty until the first layout).
  Canvas* canvas() const;

  // A pointer at this screen point hits the graphic (inside its rectangle).
  virtual bool Raycast(glm::vec2 screenPoint) const;
  // Appends the quads of this graphic in screen pixels.
  virtual void Populate(OverlayBatch& batch) = 0;

  void Awake() override;

  // Content fields shared by every graphic: "color", "raycastTarget".
  template <class T>
  static void DescribeGraphic(FieldSet<T>& fields) {
    fields.Custom("color", [](T& g, const Json& j, ContentReader& r, const std::string& path) {
      content::Read(j, g._color, r, path);
    });
    fields.Custom("raycastTarget", [](T& g, const Json& j, ContentReader& r, const std::string& path) {
      content::Read(j, g._raycastTarget, r, path);
    });
  }

 protected:
  glm::vec4 drawColor() const { return _color * _tint; }

 private:
  friend class Canvas;
  glm::vec4 _color{1.f};
  glm::vec4 _tint{1.f};
  bool _raycastTarget = true;
  Ref<Canvas> _canvas;
  mutable Ref<RectTransform> _rect;
};

}  // namespace platform
