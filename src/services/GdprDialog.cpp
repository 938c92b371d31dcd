/*
 * Runs the consent dialog. Awake connects the buttons, and CoShow keeps yielding until the accept
 * handler sets the flag they share. The privacy-policy button opens an address from the build
 * settings and leaves that wait running.
 */
#include "services/GdprDialog.h"

#include "platform/core/Log.h"
#include "platform/sdk/BuildSettings.h"
#include "platform/sdk/Sdk.h"

namespace Vorlan {

void GdprDialog::Describe(platform::FieldSet<GdprDialog>& fields) {
  fields.Field("blackScreen", &GdprDialog::blackScreen)
      .Field("acceptButton", &GdprDialog::acceptButton)
      .Field("privacyPolicyButton", &GdprDialog::privacyPolicyButton);
}

void GdprDialog::Awake() {
  // Starts hidden whatever the scene has set; ShowBlackScreen turns it on.
  if (blackScreen) blackScreen->SetEnabled(false);
  platform::Ref<GdprDialog> self(this);
  if (acceptButton)
    acceptButton->onClick().AddListener([self] {
      if (self) self->OnClickGdprAccept();
    });
  if (privacyPolicyButton)
    privacyPolicyButton->onClick().AddListener([self] {
      if (self) self->OnClickGdprPrivacyPolicy();
    });
}

void GdprDialog::ShowBlackScreen() {
  if (blackScreen) blackScreen->SetEnabled(true);
}

platform::Routine GdprDialog::CoShow() {
  while (!accepted) co_yield nullptr;
}

void GdprDialog::OnClickGdprAccept() {
  platform::Log::Info("OnClickGdprAccept");
  // Ends the wait in CoShow when the routine next resumes. Nothing here resets it, so a later
  // CoShow finishes without yielding.
  accepted = true;
}

void GdprDialog::OnClickGdprPrivacyPolicy() {
  platform::Log::Info("OnClickGdprPrivacyPolicy");
  const auto url = platform::BuildSettings::Get(kPrivacyPolicySetting);
  // An absent setting and an empty one are treated alike: a warning, and nothing is opened.
  if (!url || url->empty()) {
    platform::Log::Warning("GdprDialog: the build sets no privacy-policy address");
    return;
  }
  platform::Sdk::urls().OpenUrl(*url);
}

}  // namespace Vorlan
