#pragma once

#include "core/Data.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/resources/ContentReader.h"

class DfButton;
class UiLevel;
class UiReplay;
namespace platform {
class Image;
}

// The level screens: the level label, the retry button, the success and fail screens, the replay screen,
// the red damage flash and the development header, all objects of the boot scene's canvas.
class UiManager final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<UiManager>& fields);

  // Null when the UI template lacks the object (logged at Initialize).
  platform::GameObject* header() const;
  DfButton* retryButton() const;
  UiReplay* replay() const;

  void Initialize(Data& data);
  void StartLevel(Data& data);
  void StartReplay();
  // Shows the success screen, then waits 2 seconds of unscaled time; the screen stays up until the next
  // StartLevel or StartReplay.
  platform::Routine CoClearLevel(Data& data);
  // Shows the fail screen, then waits 3 seconds of unscaled time; the screen stays up until the next
  // StartLevel.
  platform::Routine CoFailLevel(Data& data);
  // Starts the damage flash on the engine's scheduler.
  void Damage();
  // Quarter-opaque red in 0.1 s, then clear again in 0.2 s, on game time.
  platform::Routine CoDamage();

 private:
  platform::Ref<UiLevel> _level;
  platform::Ref<DfButton> _retryButton;
  platform::Ref<platform::GameObject> _headerRoot;
  platform::Ref<platform::GameObject> _successRoot;
  platform::Ref<platform::GameObject> _failedRoot;
  platform::Ref<platform::Image> _damageImage;
  platform::Ref<UiReplay> _replay;
};
