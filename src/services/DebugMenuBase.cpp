/*
 * Fills the debug menu's labels and reacts to its controls. ManualStart comes first: it stores the
 * service, connects the controls, builds the test-group text and leaves the menu hidden. Show
 * rebuilds the version text and the resolution, and Update repeats the resolution part every 64
 * frames. Each text is kept in a member string before it goes to its label, so it can be read back
 * even when no label is bound.
 */
#include "services/DebugMenuBase.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/resources/Resources.h"
#include "services/NumberText.h"
#include "services/SystemService.h"

namespace Vorlan {

namespace {
std::string& AppVersion() {
  // Built on first use, so a call made during another file's static initialisation still finds a
  // live string.
  static std::string version = "unknown";
  return version;
}
}  // namespace

void DebugMenuBase::SetAppVersion(std::string version) {
  AppVersion() = std::move(version);
}
const std::string& DebugMenuBase::appVersion() {
  return AppVersion();
}

void DebugMenuBase::Describe(platform::FieldSet<DebugMenuBase>& fields) {
  fields.Field("visibleRoot", &DebugMenuBase::visibleRoot)
      .Field("versionsText", &DebugMenuBase::versionsText)
      .Field("resolutionText", &DebugMenuBase::resolutionText)
      .Field("testGroupText", &DebugMenuBase::testGroupText)
      .Field("fpsToggle", &DebugMenuBase::fpsToggle)
      .Field("mediationDebuggerButton", &DebugMenuBase::mediationDebuggerButton)
      .Field("closeButton", &DebugMenuBase::closeButton);
}

void DebugMenuBase::ManualStart(HyperCasual::SystemService* service) {
  systemService = service;
  // The listeners capture this Ref instead of a bare this and test it before each call.
  platform::Ref<DebugMenuBase> self(this);
  if (fpsToggle) {
    // Set without notifying, so starting the menu does not reach OnToggleFpsView and change the
    // overlay.
    fpsToggle->SetIsOnWithoutNotify(false);
    fpsToggle->onValueChanged().AddListener([self](bool on) {
      if (self) self->OnToggleFpsView(on);
    });
  }
  if (mediationDebuggerButton) {
    mediationDebuggerButton->onClick().AddListener([self] {
      if (self) self->OnClickMediationDebugger();
    });
  }
  if (closeButton) {
    closeButton->onClick().AddListener([self] {
      if (self) self->OnClickClose();
    });
  }
  _testGroupText.clear();
  // Six lines, for groups 0 to 5. A group without a value, or a null service, still gets its line,
  // such as "3: " with nothing after it.
  for (int i = 0; i <= 5; ++i) {
    const auto value = service ? service->GetTestGroupRawValue(i) : std::nullopt;
    _testGroupText += std::to_string(i) + ": " + value.value_or(std::string()) + "\n";
  }
  if (testGroupText) testGroupText->SetText(_testGroupText);
  Hide();
}

void DebugMenuBase::Show() {
  _visible = true;
  if (visibleRoot) visibleRoot->SetActive(true);
  const auto build = platform::Resources::Load<TextAsset>(kBuildVersionAsset);
  _versionsText = "app: " + appVersion() + "\n" + "build: " + (build ? build->text() : std::string()) + "\n" +
                  "engine: Slowstrike platform " + appVersion() + "\n";
  if (versionsText) versionsText->SetText(_versionsText);
  RefreshResolution();
}

void DebugMenuBase::Hide() {
  _visible = false;
  if (visibleRoot) visibleRoot->SetActive(false);
}

void DebugMenuBase::OnClickClose() {
  Hide();
}

void DebugMenuBase::Update() {
  // Runs on frames 0, 64, 128 and so on, with no test of whether the menu is visible.
  if (platform::Time::frameCount() % 64 == 0) RefreshResolution();
}

void DebugMenuBase::RefreshResolution() {
  const HyperCasual::SystemService* service = systemService.get();
  // Without a service the last resolution text stays as it was.
  if (!service) return;
  _resolutionText = std::to_string(service->ScreenWidth()) + " x " + std::to_string(service->ScreenHeight()) +
                    " dpi=" + NumberText::Shortest(service->ScreenDpi());
  if (resolutionText) resolutionText->SetText(_resolutionText);
}

void DebugMenuBase::OnToggleFpsView(bool on) {
  if (systemService) systemService->SetEnableFpsView(on);
}

void DebugMenuBase::OnClickMediationDebugger() {
  if (systemService) systemService->ShowMediationDebugger();
  platform::Log::Info("Show MediationDebugger");
}

}  // namespace Vorlan
