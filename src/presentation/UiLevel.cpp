/*
 * StartLevel writes the label and restores the default colour, and StartReplay changes only the
 * colour, so the text from the last StartLevel stays. Without a _text both do nothing.
 */
#include "presentation/UiLevel.h"

#include <string>

#include "core/Saturating.h"
#include "platform/ui/Text.h"

void UiLevel::Describe(platform::FieldSet<UiLevel>& fields) {
  fields.Field("_text", &UiLevel::_text)
      .Field("_defaultColor", &UiLevel::_defaultColor)
      .Field("_replayColor", &UiLevel::_replayColor);
}

void UiLevel::StartLevel(Data& data) {
  if (!_text) return;
  _text->SetColor(_defaultColor);
  // std::to_string prints integers the same in every locale.
  _text->SetText("关卡 " + std::to_string(SaturatingAdd(data.user->totalLevel, 1)));
}

void UiLevel::StartReplay() {
  if (_text) _text->SetColor(_replayColor);
}
