/*
 * Switches the image component on and off, doing nothing when none is set; Start hides it, undoing
 * any earlier Show.
 */
#include "presentation/LevelComplete.h"

#include "platform/ui/Image.h"

namespace Vorlan::HyperCasual {

void LevelComplete::Describe(platform::FieldSet<LevelComplete>& fields) {
  fields.Field("image", &LevelComplete::image);
}

void LevelComplete::Show() {
  if (image) image->SetEnabled(true);
}
void LevelComplete::Hide() {
  if (image) image->SetEnabled(false);
}
void LevelComplete::Start() {
  Hide();
}

}  // namespace Vorlan::HyperCasual
