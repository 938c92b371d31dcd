#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Routine.h"
#include "platform/core/Transform.h"
#include "platform/core/WallClock.h"
#include "platform/resources/ContentReader.h"
#include "platform/resources/Template.h"
#include "services/ResolutionScaling.h"
#include "services/SaveData.h"

namespace Vorlan {
class FirebaseWrapper;
class FileWriter;
class HiddenCommand;
class DebugMenuBase;
class FpsView;
class SoundManager;
}  // namespace Vorlan

namespace Vorlan::HyperCasual {

class AdService;

// One A/B test: its position among the drawn groups, its name and its possible groups.
class AbTestEntry {
 public:
  std::int32_t index = 0;
  std::string prefix;
  std::vector<std::string> values;

  static AbTestEntry CreateBool(std::int32_t index, std::string prefix) {
    return {index, std::move(prefix), {"on", "off"}};
  }
};

class IVibrator {
 public:
  virtual ~IVibrator() = default;
  virtual bool HasVibrator() const = 0;
  virtual bool VibrationEnabled() const = 0;
  virtual void SetEnableVibration(bool enabled) = 0;
  virtual void VibrateWeak() = 0;
  virtual void VibrateStrong() = 0;
};

// The hub of the service layer: the service record, A/B groups, play time, level analytics, capture of logged
// exceptions, adverts between levels, the store review, consent, resolution, vibration and the debug
// overlays. The game talks to the services only through it.
class SystemService final : public platform::Component, public IVibrator {
 public:
  static constexpr const char* playerPrefsSaveDataKey = "Vorlan.HyperCasual.SystemService.SaveData";
  // Where an unreadable record is kept before it is replaced, so that nothing the player had is destroyed.
  static constexpr const char* playerPrefsBadSaveDataKey = "Vorlan.HyperCasual.SystemService.SaveData.bad";
  static constexpr const char* kFpsViewTemplate = "Vorlan/Prefabs/FpsView";

  static void Describe(platform::FieldSet<SystemService>& fields);

  // Scene settings.
  std::int32_t reviewRequestTimeInSeconds = 2400;
  ResolutionSettings resolutionSettings;
  platform::Ref<HiddenCommand> hiddenCommand;
  platform::Ref<Vorlan::SoundManager> soundManager;
  platform::Ref<platform::Transform> canvasTransform;
  std::shared_ptr<platform::Template> debugMenuPrefab;
  platform::Ref<AdService> adService;

  // Run-time state.
  std::optional<SaveData> saveData;
  std::shared_ptr<FirebaseWrapper> firebase;
  std::shared_ptr<FileWriter> fileWriter;
  platform::Ref<DebugMenuBase> debugMenu;
  platform::Ref<FpsView> fpsView;
  float renderScale = 1.f;
  platform::WallClock::TimePoint levelStartTime = platform::WallClock::Now();
  platform::WallClock::TimePoint suspendStartTime = platform::WallClock::Now();
  std::int32_t levelStartFrame = 0;
  bool inSuspend = false;
  std::int32_t physicalWidth = 0;
  std::int32_t physicalHeight = 0;
  float physicalDpi = 0.f;

  void ManualStart(std::vector<AbTestEntry> abTestEntries, std::function<void()> onTestGroupAssign);
  void Save();
  void OnLevelStart();
  void OnLevelEnd();
  void OnLevelFail();
  platform::Routine CoShowInterstitial();
  platform::Routine CoShowRewarded();
  void LoadRewarded();
  void ShowMediationDebugger();
  void OnInterstitialAdEnd();
  void OnRewardedAdEnd();

  std::optional<std::string> GetTestGroupRawValue(std::int32_t index) const;
  std::string GetTestGroupStringValue(std::int32_t index, const std::string& prefix,
                                      const std::string& defaultValue) const;
  bool GetTestGroupBoolValue(std::int32_t index, const std::string& prefix, bool defaultValue) const;
  std::int32_t GetTestGroupIntValue(std::int32_t index, const std::string& prefix,
                                    std::int32_t defaultValue) const;
  float GetTestGroupFloatValue(std::int32_t index, const std::string& prefix, float defaultValue) const;

  void SetEnableFpsView(bool enabled);
  void ShowDebugMenu();

  // Resolution and quality.
  float UpdateResolution(float dpi, std::int32_t msaa);
  void TryChangeResolution(double avgFrameTime);

  // IVibrator.
  bool HasVibrator() const override;
  bool VibrationEnabled() const override;
  void SetEnableVibration(bool enabled) override;
  void VibrateWeak() override;
  void VibrateStrong() override;
  IVibrator& Vibrator() { return *this; }

  void OnLogReceived(const std::string& logString, const std::string& stackTrace, platform::LogType type);
  void OnException(const std::string& logString, const std::string& stackTrace);

  bool AdPlaying() const;
  bool LastAdShown() const;
  bool LastRewardedReceived() const;
  bool InterstitialReady() const;
  bool RewardedReady() const;
  Vorlan::SoundManager* SoundManager() const;
  std::int32_t ScreenWidth() const;
  std::int32_t ScreenHeight() const;
  float ScreenDpi() const;

  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  platform::Routine CoStart(bool firstAccess);
  platform::Routine CoShowGdprDialog();
  void InitializeFirebase(bool isInChina);
  void InitializeAbTests(const std::vector<AbTestEntry>& entries);
  void InitializeAbTest(const AbTestEntry& entry);
  void SendLevelResult(const char* logLabel, bool cleared);
  void CountAdEnd(std::int32_t SaveData::*count);

  int _logListener = 0;
  // Seconds of frames since the record was last saved; play time is saved at least this often, so that a
  // killed process loses at most that much.
  static constexpr double kPlayTimeSaveInterval = 60.0;
  double _sinceSave = 0.0;
};

}  // namespace Vorlan::HyperCasual
