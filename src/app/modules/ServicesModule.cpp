#include <algorithm>
#include <memory>
#include <string>

#include "app/DevInputScript.h"
#include "app/modules/Modules.h"
#include "platform/core/Application.h"
#include "platform/io/PersistentData.h"
#include "platform/resources/Resources.h"
#include "platform/sdk/BuildSettings.h"
#include "platform/sdk/Sdk.h"
#include "platform/sdk/SdkOverlay.h"
#include "presentation/DebugManager.h"
#include "services/AdKeys.h"
#include "services/DebugMenuBase.h"

#ifndef SLOWSTRIKE_VERSION
#define SLOWSTRIKE_VERSION "unknown"
#endif

namespace {

// The desktop stand-ins for the phone SDKs: the settings file of the data folder, then the flags.
platform::SdkSettings ReadSdkSettings(const AppOptions& options) {
  platform::SdkSettings settings =
      platform::SdkSettings::Load(platform::PersistentData::path() / "platform.json");
  if (!options.country.empty()) settings.country = options.country;
  if (options.consentApplies) settings.consentApplies = true;
  if (options.offline) settings.offline = true;
  if (options.adFill) settings.adFill = std::clamp(*options.adFill, 0.f, 1.f);
  if (!options.analyticsStatus.empty()) settings.analyticsStatus = options.analyticsStatus;
  // Nobody can tap a close button in a headless run: adverts and the review prompt close by themselves.
  if (options.headless && settings.autoClose < 0.f) settings.autoClose = 1.f;
  return settings;
}

}  // namespace

void InstallServices(platform::Application& app, const AppOptions& options) {
  platform::Sdk::Install(ReadSdkSettings(options));
  app.AddSystem<platform::SdkPump>();
  platform::SdkOverlayView::Create();

  platform::BuildSettings::Load(platform::BuildSettings::DefaultFile());
  Vorlan::AdKeysXXX::CheckForms();

  const std::string version = SLOWSTRIKE_VERSION;
  Vorlan::DebugMenuBase::SetAppVersion(version.substr(0, version.find('+')));
  platform::Resources::RegisterProvider(Vorlan::DebugMenuBase::kBuildVersionAsset,
                                        [version] { return std::make_shared<Vorlan::TextAsset>(version); });

  DebugManager::SetDevelopmentBuild(options.dev);
  if (options.dev) DevInputScript::InstallFrom(app, platform::PersistentData::path() / "dev_input.json");
}
