/*
 * Starts the ad and attribution SDKs and puts up a banner once the ad SDK is ready. Start loads
 * the keys and begins initialisation, Update polls until the banner can be created, and OnDestroy
 * detaches the listener. One flag gates the mediation debugger, the other ends the polling in
 * Update.
 */
#include "services/ScalabilityAdWrapper.h"

#include "platform/core/Log.h"
#include "platform/sdk/Sdk.h"
#include "services/HiddenCommand.h"

namespace Vorlan {

using platform::Sdk;

void ScalabilityAdWrapper::Describe(platform::FieldSet<ScalabilityAdWrapper>& fields) {
  fields.Field("hiddenCommand", &ScalabilityAdWrapper::hiddenCommand)
      .Field("bannerEnabled", &ScalabilityAdWrapper::bannerEnabled);
}

void ScalabilityAdWrapper::Start() {
  if (hiddenCommand) {
    platform::Ref<ScalabilityAdWrapper> self(this);
    // The handler may run long after Start, so it tests the reference before using it.
    hiddenCommand->SetOnMatch([self] {
      if (self && self->_maxSdkInitComplete) Sdk::ads().ShowMediationDebugger();
    });
  }
  _adKeys = AdKeys::Instantiate();
  const std::string sdkKey = _adKeys->MaxSdkKey().value_or(std::string());
  if (sdkKey.empty()) {
    // No listener is added on this path, so no callback would set the flag.
    _maxSdkInitComplete = true;
    platform::Log::Error("No MaxSDK Key. Iniialization Skipped.");
  } else {
    _maxSdkInitComplete = false;
    platform::Ref<ScalabilityAdWrapper> self(this);
    // Added before InitializeSdk, so an event raised during that call is not missed.
    _initListener = Sdk::ads().onSdkInitialized.Add([self](const platform::AdSdkConfiguration&) {
      if (self) self->OnMaxSdkInitialized();
    });
    Sdk::ads().SetSdkKey(sdkKey);
    Sdk::ads().InitializeSdk();
  }
  // Without a banner unit the work counts as done, and Update returns early.
  if (_adKeys->MaxBannerAdUnitId().value_or(std::string()).empty()) _bannerInitComplete = true;
  Sdk::attribution().StartTracker(_adKeys->AdjustAppToken().value_or(std::string()),
                                  platform::AttributionEnvironment::Production);
}

void ScalabilityAdWrapper::OnMaxSdkInitialized() {
  _maxSdkInitComplete = true;
}

void ScalabilityAdWrapper::Update() {
  if (!bannerEnabled || _bannerInitComplete || !Sdk::ads().IsInitialized()) return;
  // Set before the SDK calls, so later updates do not create a second banner.
  _bannerInitComplete = true;
  const std::string unit = _adKeys ? _adKeys->MaxBannerAdUnitId().value_or(std::string()) : std::string();
  Sdk::ads().CreateBanner(unit, platform::BannerPosition::BottomCenter);
  Sdk::ads().SetBannerBackgroundColor(unit, glm::vec4(1.f, 1.f, 1.f, 0.8f));
  Sdk::ads().ShowBanner(unit);
}

void ScalabilityAdWrapper::OnDestroy() {
  // An id of 0 means no listener was added; resetting it makes a second call do nothing.
  if (_initListener) Sdk::ads().onSdkInitialized.Remove(_initListener);
  _initListener = 0;
}

}  // namespace Vorlan
