#pragma once

#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

class DfButton;
namespace platform {
class RectTransform;
class Text;
}  // namespace platform

// The replay screen, shown while a cleared level plays again; its next button ends the replay.
class UiReplay final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<UiReplay>& fields);

  // Null when the template lacks it.
  DfButton* nextButton() const;
  // The button beside next that keeps the replay as a file; null when the template lacks it. Once it has
  // saved, it says so and is not offered again in this level.
  DfButton* saveButton() const;
  void ShowSaved();

  void Initialize();
  void StartLevel();
  void StartReplay();

 private:
  void Show(bool shown);

  platform::Ref<platform::RectTransform> _root;
  platform::Ref<DfButton> _nextButton;
  platform::Ref<DfButton> _saveButton;
  platform::Ref<platform::Text> _saveLabel;
  bool _saved = false;
};
