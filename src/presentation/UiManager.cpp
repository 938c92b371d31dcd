/*
 * Switches the level screens as the level moves through its phases. Initialize reports template
 * gaps and hides the screens, StartLevel and StartReplay then set visibility for play and replay,
 * and the two level-end routines raise a screen and hold for a fixed wait. The replay screen and
 * level label get the same phase calls passed on. Each object is tested before use, so a partly
 * wired template still runs.
 */
#include "presentation/UiManager.h"

#include "core/ManualCoroutine.h"
#include "input/DfButton.h"
#include "math/EaseUtil.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"
#include "presentation/LevelComplete.h"
#include "presentation/UiLevel.h"
#include "presentation/UiReplay.h"

using platform::GameObject;

namespace {
// A null object is skipped, so callers can pass an unset reference's pointer without testing it.
void SetShown(GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}
}  // namespace

void UiManager::Describe(platform::FieldSet<UiManager>& fields) {
  fields.Field("_level", &UiManager::_level)
      .Field("_retryButton", &UiManager::_retryButton)
      .Field("_headerRoot", &UiManager::_headerRoot)
      .Field("_successRoot", &UiManager::_successRoot)
      .Field("_failedRoot", &UiManager::_failedRoot)
      .Field("_damageImage", &UiManager::_damageImage)
      .Field("_replay", &UiManager::_replay);
}

GameObject* UiManager::header() const {
  return _headerRoot.get();
}
DfButton* UiManager::retryButton() const {
  return _retryButton.get();
}
UiReplay* UiManager::replay() const {
  return _replay.get();
}

void UiManager::Initialize(Data& data) {
  // A screen missing from a wired template is reported once here; the operations then leave it out. A
  // manager with no screens at all is a run without UI (tests of the game flow) and stays quiet.
  const std::pair<const char*, bool> fields[] = {
      {"_level", static_cast<bool>(_level)},           {"_retryButton", static_cast<bool>(_retryButton)},
      {"_headerRoot", static_cast<bool>(_headerRoot)}, {"_successRoot", static_cast<bool>(_successRoot)},
      {"_failedRoot", static_cast<bool>(_failedRoot)}, {"_damageImage", static_cast<bool>(_damageImage)},
      {"_replay", static_cast<bool>(_replay)}};
  // One set field is enough to count as wired. With six of seven set, the seventh is logged; with
  // none set, nothing is.
  bool wired = false;
  for (const auto& field : fields) wired = wired || field.second;
  for (const auto& [name, set] : fields) {
    if (wired && !set)
      platform::Log::Error(std::string("[UiManager.Initialize] the UI template does not set ") + name);
  }
  if (_replay) _replay->Initialize();
  SetShown(_successRoot.get(), false);
  SetShown(_failedRoot.get(), false);
  // In editor mode the header keeps whatever state it had; outside it, it starts hidden.
  if (!data.game->editorMode) SetShown(_headerRoot.get(), false);
}

void UiManager::StartLevel(Data& data) {
  if (_level) _level->StartLevel(data);
  if (_replay) _replay->StartLevel();
  if (_retryButton) SetShown(_retryButton->gameObject(), true);
  SetShown(_successRoot.get(), false);
  SetShown(_failedRoot.get(), false);
}

void UiManager::StartReplay() {
  // The success screen may still be up from CoClearLevel, which does not hide it, so it is taken
  // down before the replay shows.
  SetShown(_successRoot.get(), false);
  if (_level) _level->StartReplay();
  if (_replay) _replay->StartReplay();
  if (_retryButton) SetShown(_retryButton->gameObject(), false);
}

platform::Routine UiManager::CoClearLevel(Data& /*data*/) {
  SetShown(_successRoot.get(), true);
  co_yield ManualCoroutine::CoWait(2.f, true);
}

platform::Routine UiManager::CoFailLevel(Data& /*data*/) {
  SetShown(_failedRoot.get(), true);
  co_yield ManualCoroutine::CoWait(3.f, true);
}

void UiManager::Damage() {
  StartCoroutine(CoDamage());
}

platform::Routine UiManager::CoDamage() {
  // The local reference is what both lambdas capture by value, since they run on later frames
  // while this routine is suspended.
  const platform::Ref<platform::Image> image = _damageImage;
  if (!image) co_return;
  image->gameObject()->SetActive(true);
  // The steps are made before they are yielded: GCC 12 destroys a capturing lambda that is a temporary of a
  // co_yield expression twice.
  platform::Routine rise = EaseUtil::CoLerp(
      0.1f,
      [image](float r) {
        // Tested on each step because the image may go away mid-flash. Alpha climbs with r: at r =
        // 0.5 it is 0.125, at r = 1 it is 0.25.
        if (image) image->SetColor(glm::vec4(1.f, 0.f, 0.f, 0.25f * r));
      },
      false);
  co_yield rise;
  platform::Routine fade = EaseUtil::CoLerp(
      0.2f,
      [image](float r) {
        // Starts at the alpha where the rise ended, so there is no jump: r = 0 gives 0.25, r = 1
        // gives 0.
        if (image) image->SetColor(glm::vec4(1.f, 0.f, 0.f, 0.25f - 0.25f * r));
      },
      false);
  co_yield fade;
  // Hides the object once it is transparent; CoDamage turns it on again at the next flash.
  if (image) image->gameObject()->SetActive(false);
}
