/*
 * Shows or hides the replay screen and tracks whether the current level's replay has been saved.
 * The saved flag drives both the save label and whether saveButton hands out its button, and
 * StartLevel resets it.
 */
#include "presentation/UiReplay.h"

#include "input/DfButton.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {
const char* const kSaveText = "保存";
const char* const kSavedText = "已保存";
}  // namespace

void UiReplay::Describe(platform::FieldSet<UiReplay>& fields) {
  fields.Field("_root", &UiReplay::_root)
      .Field("_nextButton", &UiReplay::_nextButton)
      .Field("_saveButton", &UiReplay::_saveButton)
      .Field("_saveLabel", &UiReplay::_saveLabel);
}

DfButton* UiReplay::nextButton() const {
  return _nextButton.get();
}

DfButton* UiReplay::saveButton() const {
  // After ShowSaved this gives null, the same answer as for a template without the button, so
  // callers need one test for both.
  return _saved ? nullptr : _saveButton.get();
}

void UiReplay::ShowSaved() {
  _saved = true;
  if (_saveLabel) _saveLabel->SetText(kSavedText);
}

void UiReplay::Show(bool shown) {
  if (_root) _root->gameObject()->SetActive(shown);
}

void UiReplay::Initialize() {
  Show(false);
}
void UiReplay::StartLevel() {
  Show(false);
  // Reset together with the label, so a new level offers saving again.
  _saved = false;
  if (_saveLabel) _saveLabel->SetText(kSaveText);
}
void UiReplay::StartReplay() {
  Show(true);
}
