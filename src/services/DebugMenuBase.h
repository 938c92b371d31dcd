/*
 * Declares the debug menu component and the text asset that supplies its build version. Describe
 * names the scene objects the menu works on, ManualStart adds the service, and each reference is
 * tested before use, so a scene may leave some unbound. The private strings hold the text last
 * built for each label.
 */
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/resources/Asset.h"
#include "platform/resources/ContentReader.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace Vorlan {
namespace HyperCasual {
class SystemService;
}

// A text asset ("Vorlan/buildVersion").
class TextAsset final : public platform::Asset {
 public:
  explicit TextAsset(std::string text) : _text(std::move(text)) {}
  const std::string& text() const { return _text; }

 private:
  std::string _text;
};

// The service debug menu: versions, render resolution, A/B groups, an FPS overlay switch and the mediation
// debugger button.
class DebugMenuBase final : public platform::Component {
 public:
  static constexpr const char* kBuildVersionAsset = "Vorlan/buildVersion";

  static void Describe(platform::FieldSet<DebugMenuBase>& fields);
  // The app's version, shown on the first line (set once by the program).
  static void SetAppVersion(std::string version);
  // Gives "unknown" until SetAppVersion has been called. The value is static, so every menu shares
  // it.
  static const std::string& appVersion();

  platform::Ref<platform::GameObject> visibleRoot;
  platform::Ref<platform::Text> versionsText;
  platform::Ref<platform::Text> resolutionText;
  platform::Ref<platform::Text> testGroupText;
  platform::Ref<platform::Toggle> fpsToggle;
  platform::Ref<platform::Button> mediationDebuggerButton;
  platform::Ref<platform::Button> closeButton;
  // Set by ManualStart and not named in Describe. While it is empty, the toggle has no effect and
  // the resolution is not refreshed.
  platform::Ref<HyperCasual::SystemService> systemService;

  void ManualStart(HyperCasual::SystemService* service);
  void Show();
  void Hide();
  void Update() override;

  void OnToggleFpsView(bool on);
  void OnClickMediationDebugger();
  void OnClickClose();

  const std::string& versions() const { return _versionsText; }
  const std::string& resolution() const { return _resolutionText; }
  const std::string& testGroups() const { return _testGroupText; }
  // A bound root's own active flag decides, so a change made outside Show and Hide is seen too;
  // _visible answers only when there is no root.
  bool visible() const { return visibleRoot ? visibleRoot->activeSelf() : _visible; }

 private:
  void RefreshResolution();
  std::string _versionsText;
  std::string _resolutionText;
  std::string _testGroupText;
  bool _visible = false;
};

}  // namespace Vorlan
