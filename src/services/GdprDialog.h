#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/resources/ContentReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"

namespace Vorlan {

// The advertising-consent dialog ("Prefabs/GdprDialog"). It stays until the player accepts; there is no
// decline.
class GdprDialog final : public platform::Component {
 public:
  static constexpr const char* kTemplate = "Prefabs/GdprDialog";
  // The build setting that holds the address of the privacy policy.
  static constexpr const char* kPrivacyPolicySetting = "privacyPolicyUrl";

  static void Describe(platform::FieldSet<GdprDialog>& fields);

  platform::Ref<platform::Image> blackScreen;
  platform::Ref<platform::Button> acceptButton;
  platform::Ref<platform::Button> privacyPolicyButton;
  bool accepted = false;

  void Awake() override;
  void ShowBlackScreen();
  platform::Routine CoShow();
  void OnClickGdprAccept();
  void OnClickGdprPrivacyPolicy();
};

}  // namespace Vorlan
