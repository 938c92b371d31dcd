#pragma once

#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

namespace platform {
class Image;
}

namespace Vorlan::HyperCasual {

// Shows or hides one image; the image starts hidden.
class LevelComplete final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<LevelComplete>& fields);

  void Show();
  void Hide();
  void Start() override;

  platform::Ref<platform::Image> image;
};

}  // namespace Vorlan::HyperCasual
