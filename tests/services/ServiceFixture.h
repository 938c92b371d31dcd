#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/WallClock.h"
#include "platform/io/PreferenceStore.h"
#include "platform/sdk/BuildSettings.h"
#include "platform/sdk/DesktopAdNetwork.h"
#include "platform/sdk/DesktopStoreReview.h"
#include "platform/sdk/Sdk.h"
#include "platform/sdk/SdkTestSupport.h"
#include "platform/ui/UiSystem.h"
#include "services/AdService.h"
#include "services/DebugMenuBase.h"
#include "services/FirebaseWrapper.h"
#include "services/FpsView.h"
#include "services/HiddenCommand.h"
#include "services/ResolutionScaling.h"
#include "services/ScalabilityAdWrapper.h"
#include "services/ServiceTypes.h"
#include "services/SystemService.h"
#include "services/Vibrator.h"

namespace servicetest {

// A vibrator whose presence the test decides; it counts the pulses it was asked for.
class FakeHaptics final : public platform::HapticsDevice {
 public:
  explicit FakeHaptics(bool present, std::vector<std::int64_t>* pulses)
      : _present(present), _pulses(pulses) {}
  bool HasVibrator() override { return _present; }
  void Vibrate(std::int64_t ms) override { _pulses->push_back(ms); }

 private:
  bool _present;
  std::vector<std::int64_t>* _pulses;
};

// The network as the test's settings say, whatever this machine's interfaces are.
class FixedReachability final : public platform::Reachability {
 public:
  explicit FixedReachability(bool offline) : _offline(offline) {}
  platform::NetworkReachability internetReachability() override {
    return _offline ? platform::NetworkReachability::NotReachable
                    : platform::NetworkReachability::ReachableViaLocalAreaNetwork;
  }

 private:
  bool _offline;
};

// A headless application with the desktop SDKs, a scratch data folder and a system service with an ad service
// in the boot scene's shape. The frame delta is fixed at 1/60 s.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.initDelay = 0.05f;
    settings.adLatency = 0.05f;
    settings.analyticsDelay = 0.05f;
    settings.reviewDelay = 0.05f;
    settings.autoClose = -1.f;
    platform::WallClock::ResetOffset();
    platform::Random::Seed(7);
    platform::BuildSettings::Clear();
    platform::BuildSettings::Set("adSdkKey", std::string(86, 'K'));
    platform::BuildSettings::Set("interstitialAdUnitId", "0123456789abcdef");
    platform::BuildSettings::Set("bannerAdUnitId", "fedcba9876543210");
    platform::BuildSettings::Set("attributionAppToken", "abcdefghijkl");
    platform::RegisterUiTypes();
    RegisterServicesTypes();
    Vorlan::HyperCasual::ScreenAccess::Set(
        std::make_unique<Vorlan::HyperCasual::EmulatedScreen>(1080, 2340, 400.f));
  }
  void TearDown() override {
    app.reset();
    platform::Sdk::Uninstall();
    Vorlan::HyperCasual::Vibrator::ResetForTests();
    Vorlan::HyperCasual::ScreenAccess::Set(nullptr);
    platform::WallClock::ResetOffset();
  }

  // Creates the application and the SDKs; call after adjusting `settings`.
  void StartApp() {
    platform::Sdk::Install(settings);
    platform::Sdk::SetHaptics(std::make_unique<FakeHaptics>(hasVibrator, &pulses));
    platform::Sdk::SetReachability(std::make_unique<FixedReachability>(settings.offline));
    app = std::make_unique<platform::Application>();
    app->SetFixedFrameDelta(1.f / 60.f);
    app->AddSystem<platform::SdkPump>();
  }
  // The boot scene's system service: three quality assets, an ad service and the SDK's starter beside it.
  Vorlan::HyperCasual::SystemService& MakeService() {
    if (!app) StartApp();
    auto* go = platform::GameObject::Create("SystemService");
    ad = go->AddComponent<Vorlan::HyperCasual::AdService>();
    system = go->AddComponent<Vorlan::HyperCasual::SystemService>();
    wrapper = go->AddComponent<Vorlan::ScalabilityAdWrapper>();
    for (int r : {1024, 2048, 4096}) {
      system->resolutionSettings.urpAssets.push_back(std::make_shared<Vorlan::HyperCasual::QualityRecord>(r));
    }
    system->adService = ad;
    return *system;
  }
  void StartService(std::vector<Vorlan::HyperCasual::AbTestEntry> entries = {{0, "df", {"Default"}}}) {
    MakeService().ManualStart(std::move(entries), {});
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) app->Frame();
  }
  // Runs frames until `done` holds; fails the test after `maxFrames`.
  template <class F>
  bool FramesUntil(F&& done, int maxFrames = 60 * 300) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      app->Frame();
    }
    ADD_FAILURE() << "condition not reached in " << maxFrames << " frames";
    return false;
  }
  // Starts `routine` on the engine scheduler, as the game's runners step it (nested routines too); the flag
  // turns true once it has ended.
  std::shared_ptr<bool> Start(platform::Routine routine) {
    auto done = std::make_shared<bool>(false);
    system->StartCoroutine(Track(std::move(routine), done));
    return done;
  }
  static platform::Routine Track(platform::Routine routine, std::shared_ptr<bool> done) {
    co_yield routine;
    *done = true;
  }
  void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60.f + 0.5f)); }
  platform::DesktopAdNetwork& network() { return *platform::Sdk::desktopAds(); }
  Vorlan::HyperCasual::SaveData Stored() const {
    return *Vorlan::HyperCasual::SaveData::FromJson(
        platform::PreferenceStore::GetString(Vorlan::HyperCasual::SystemService::playerPrefsSaveDataKey),
        250.f);
  }
  // The logged analytics events named `name`.
  std::vector<nlohmann::ordered_json> EventsNamed(const std::string& name) const {
    std::vector<nlohmann::ordered_json> out;
    for (auto& e : data.Events()) {
      if (e["type"] == "event" && e["name"] == name) out.push_back(e);
    }
    return out;
  }

  sdktest::DataFolder data;
  sdktest::LogLines log;
  platform::SdkSettings settings;
  bool hasVibrator = true;
  std::vector<std::int64_t> pulses;
  std::unique_ptr<platform::Application> app;
  Vorlan::HyperCasual::SystemService* system = nullptr;
  Vorlan::HyperCasual::AdService* ad = nullptr;
  Vorlan::ScalabilityAdWrapper* wrapper = nullptr;
};

}  // namespace servicetest
