#pragma once

#include <memory>

#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace platform {

// A sprite (or, without one, a plain rectangle) drawn in its rectangle with its colour. Sliced images stretch
// only the middle of the sprite and keep its border.
class Image final : public Graphic {
 public:
  enum class Type { Simple, Sliced };

  static void Describe(FieldSet<Image>& fields);

  const std::shared_ptr<Sprite>& sprite() const { return _sprite; }
  void SetSprite(std::shared_ptr<Sprite> sprite) { _sprite = std::move(sprite); }
  Type type() const { return _type; }
  void SetType(Type type) { _type = type; }
  bool preserveAspect() const { return _preserveAspect; }
  void SetPreserveAspect(bool keep) { _preserveAspect = keep; }

  // Sizes the rectangle to the sprite's pixel size (anchors brought together); without a sprite, nothing.
  void SetNativeSize();

  void Populate(OverlayBatch& batch) override;

 private:
  std::shared_ptr<Sprite> _sprite;
  Type _type = Type::Simple;
  bool _preserveAspect = false;
};

}  // namespace platform
