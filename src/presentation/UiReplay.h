#pragma once

#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

class DfButton;
namespace platform {
class RectTransform;
}

// The replay screen, shown while a cleared level plays again; its next button ends the replay.
class UiReplay final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<UiReplay>& fields);

  // Null when the template lacks it.
  DfButton* nextButton() const;

  void Initialize();
  void StartLevel();
  void StartReplay();

 private:
  void Show(bool shown);

  platform::Ref<platform::RectTransform> _root;
  platform::Ref<DfButton> _nextButton;
};
