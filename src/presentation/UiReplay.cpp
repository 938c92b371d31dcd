#include "presentation/UiReplay.h"

#include "input/DfButton.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

void UiReplay::Describe(platform::FieldSet<UiReplay>& fields) {
  fields.Field("_root", &UiReplay::_root).Field("_nextButton", &UiReplay::_nextButton);
}

DfButton* UiReplay::nextButton() const {
  return _nextButton.get();
}

void UiReplay::Show(bool shown) {
  if (_root) _root->gameObject()->SetActive(shown);
}

void UiReplay::Initialize() {
  Show(false);
}
void UiReplay::StartLevel() {
  Show(false);
}
void UiReplay::StartReplay() {
  Show(true);
}
