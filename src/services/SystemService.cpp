/*
 * Runs the game's services from one component around saveData, the persistent record that
 * ManualStart loads or creates and Save writes back. ManualStart must come first: it reads the
 * screen, creates the analytics object, applies the stored resolution and draws the test groups,
 * then leaves the waiting steps to CoStart. After that, Update adds up play time, the level calls
 * measure frame time and feed it to the resolution choice, and finished adverts raise the stored
 * counters. Calls that may come before the record or the ad service exists test for them and fall
 * back to a default or do nothing.
 */
#include "services/SystemService.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/io/PreferenceStore.h"
#include "platform/resources/Resources.h"
#include "platform/sdk/Sdk.h"
#include "services/AdService.h"
#include "services/DateTimeText.h"
#include "services/DebugMenuBase.h"
#include "services/FirebaseWrapper.h"
#include "services/FpsView.h"
#include "services/GdprDialog.h"
#include "services/HiddenCommand.h"
#include "services/NumberText.h"
#include "services/StoreReview.h"
#include "services/Vibrator.h"
#include "sound/SoundManager.h"

namespace Vorlan::HyperCasual {

using platform::Log;
using platform::PreferenceStore;

namespace {
// Instantiates `prefab` under `parent` and returns its component T; with either missing, logs what is wrong
// and leaves nothing behind.
template <class T>
T* InstantiateWith(const std::shared_ptr<platform::Template>& prefab, platform::Transform* parent,
                   const std::string& what) {
  if (!prefab) {
    Log::Error("SystemService: no template for the " + what);
    return nullptr;
  }
  platform::GameObject* instance = prefab->Instantiate(parent);
  T* component = instance->GetComponentInChildren<T>(true);
  if (!component) {
    Log::Error("SystemService: the template of the " + what + " lacks its component");
    // Otherwise the parent would keep an instance that no caller holds a pointer to.
    platform::Destroy(instance);
  }
  return component;
}
}  // namespace

void SystemService::Describe(platform::FieldSet<SystemService>& fields) {
  // Binds only the scene settings; run-time state such as saveData or debugMenu is set by the code
  // and has no name here.
  fields.Field("reviewRequestTimeInSeconds", &SystemService::reviewRequestTimeInSeconds)
      .Field("resolutionSettings", &SystemService::resolutionSettings)
      .Field("hiddenCommand", &SystemService::hiddenCommand)
      .Field("soundManager", &SystemService::soundManager)
      .Field("canvasTransform", &SystemService::canvasTransform)
      .Field("debugMenuPrefab", &SystemService::debugMenuPrefab)
      .Field("adService", &SystemService::adService);
}

// --- start-up
// ------------------------------------------------------------------------------------------------

void SystemService::ManualStart(std::vector<AbTestEntry> abTestEntries,
                                std::function<void()> onTestGroupAssign) {
  // The physical size and density must be read before UpdateResolution runs below, since it
  // computes the render scale from them.
  ScreenAccess& screen = ScreenAccess::Current();
  // The device's size, which later resolution changes leave as it is.
  physicalWidth = screen.deviceWidth();
  physicalHeight = screen.deviceHeight();
  physicalDpi = screen.dpi();

  if (hiddenCommand) {
    platform::Ref<SystemService> self(this);
    hiddenCommand->SetOnMatch([self] {
      if (self) self->ShowDebugMenu();
    });
  }

  fileWriter = std::make_shared<FileWriter>();
  // Only created here. CoStart calls Initialize later, once the ad service has started and can say
  // whether the player is in China.
  firebase = std::make_shared<FirebaseWrapper>(fileWriter, std::nullopt);

  const float defaultUrpDpi = resolutionSettings.defaultUrpDpi;
  const std::string stored = PreferenceStore::GetString(playerPrefsSaveDataKey, "");
  Log::Info(stored);
  bool firstAccess = false;
  try {
    saveData = SaveData::FromJson(stored, defaultUrpDpi);
  } catch (const std::exception& e) {
    Log::Error(std::string("SystemService: ") + e.what());
    // Kept aside, not destroyed: the new record below replaces it under the usual key.
    PreferenceStore::SetString(playerPrefsBadSaveDataKey, stored);
    saveData.reset();
  }
  if (saveData) {
    saveData->Verify(defaultUrpDpi);
  } else {
    // Reached when parsing threw as well as when it gave no record. Both count as a first access,
    // so CoStart also sends a conversion value for them.
    saveData.emplace(defaultUrpDpi);
    saveData->firstOpenTime = DateTimeText::FormatGeneral(platform::WallClock::Now());
    firstAccess = true;
  }

  // Returns the density really reached, which can differ from the stored one. Storing the reached
  // value means the next start asks for something this device can give, and the record is written
  // only when the two differ.
  const float effectiveDpi = UpdateResolution(saveData->urpDpi, saveData->msaa);
  if (effectiveDpi != saveData->urpDpi) {
    saveData->urpDpi = effectiveDpi;
    Save();
  }

  if (!saveData->testGroupAssigned) {
    // Groups are drawn once and kept for the life of the record, so a player stays in the same
    // group across starts. The callback therefore runs only on the start that draws them, after
    // they are saved.
    InitializeAbTests(abTestEntries);
    if (onTestGroupAssign) onTestGroupAssign();
  }

  // A non-zero handle means a listener is already in place. Without this test a second ManualStart
  // would report each logged exception twice.
  if (!_logListener) {
    platform::Ref<SystemService> self(this);
    _logListener = Log::AddListener(
        [self](const std::string& message, const std::string& trace, platform::LogType type) {
          if (self) self->OnLogReceived(message, trace, type);
        });
  }

  StartCoroutine(CoStart(firstAccess));
}

platform::Routine SystemService::CoStart(bool firstAccess) {
  // Awaited first, because IsInChina and NeedGdprDialog below are asked only after the ad service
  // has finished starting.
  if (adService) co_yield adService->CoStart(this, firebase);
  if (firstAccess && adService) {
    adService->TryUpdateConversionValue(saveData->interstitialCount, saveData->rewardedCount,
                                        saveData->firstOpenTime);
  }
  InitializeFirebase(adService && adService->IsInChina());
  // Comes after InitializeFirebase because the dialog routine sends an analytics event when it
  // ends.
  if (adService && adService->NeedGdprDialog()) co_yield CoShowGdprDialog();
}

void SystemService::InitializeFirebase(bool isInChina) {
  firebase->Initialize(false, isInChina);
  std::vector<std::pair<std::string, std::string>> properties;
  for (std::size_t i = 0; i < saveData->testGroupValues.size(); ++i) {
    // The position in the list becomes the property name: the values "ad_on" and "speed_2" are
    // sent as test_group_0 = "ad_on" and test_group_1 = "speed_2". Reordering the tests would
    // change what each property means.
    properties.emplace_back("test_group_" + std::to_string(i), saveData->testGroupValues[i]);
  }
  firebase->SetUserProperty(std::move(properties));
}

platform::Routine SystemService::CoShowGdprDialog() {
  platform::Ref<GdprDialog> dialog =
      InstantiateWith<GdprDialog>(platform::Resources::Load<platform::Template>(GdprDialog::kTemplate),
                                  canvasTransform.get(), "consent dialog");
  // Without a dialog nothing was accepted, so consent stays unset and no event is sent.
  if (!dialog) co_return;
  dialog->ShowBlackScreen();
  co_yield dialog->CoShow();
  // Tested again because the dialog may have been destroyed during the frames that CoShow took.
  if (dialog) platform::Destroy(dialog->gameObject());
  platform::Sdk::ads().SetHasUserConsent(true);
  firebase->AddEvent("vo_gdpr_accept");
  Log::Info(std::string("Accept Gdpr: ") + (platform::Sdk::ads().HasUserConsent() ? "True" : "False"));
}

void SystemService::InitializeAbTests(const std::vector<AbTestEntry>& entries) {
  for (const auto& entry : entries) InitializeAbTest(entry);
  // Set once all entries are handled, even those skipped for having no values, so a skipped test
  // is not drawn on a later start either.
  saveData->testGroupAssigned = true;
  Save();
}

void SystemService::InitializeAbTest(const AbTestEntry& entry) {
  if (entry.values.empty()) {
    Log::Error("SystemService.InitializeAbTest(): Entry has no value. index=" + std::to_string(entry.index) +
               " prefix=" + entry.prefix);
    // Nothing is stored for this index. A later entry with a higher index fills the gap with an
    // empty string; if there is none, reading the index gives no value. Either way the getters
    // return their default.
    return;
  }
  // The group is appended, so it lands at entry.index only if the list is no longer than that;
  // entries must come in ascending index order. With an empty list and index 2, two empty strings
  // are added first and the group takes position 2.
  auto& values = saveData->testGroupValues;
  while (static_cast<std::int64_t>(values.size()) < entry.index) values.emplace_back();
  const std::int32_t k = platform::Random::Range(0, static_cast<std::int32_t>(entry.values.size()));
  // Stored as prefix, underscore, value, for example "ad_on". GetTestGroupStringValue relies on
  // this form to check the prefix and cut it off again.
  values.push_back(entry.prefix + "_" + entry.values[static_cast<std::size_t>(k)]);
}

void SystemService::Save() {
  if (!saveData) return;
  // Reset on each save and not only on the timed one, so a save made for another reason also puts
  // off the next timed save by the full interval.
  _sinceSave = 0.0;
  PreferenceStore::SetString(playerPrefsSaveDataKey, saveData->ToJson());
  // A failed write must not escape: Save is called from Update, from pause handling and from
  // OnDestroy, where an exception would cut the rest of the work short.
  try {
    PreferenceStore::Save();
  } catch (const std::exception& e) {
    // Kept in memory; the end-of-frame save tries again.
    Log::Error(std::string("SystemService.Save: ") + e.what());
  }
}

// --- test groups
// ---------------------------------------------------------------------------------------------

std::optional<std::string> SystemService::GetTestGroupRawValue(std::int32_t index) const {
  // An index outside the list gives no value, while a filled gap gives an empty string.
  // GetTestGroupStringValue turns both into the default.
  if (!saveData || index < 0 || static_cast<std::size_t>(index) >= saveData->testGroupValues.size()) {
    return std::nullopt;
  }
  return saveData->testGroupValues[static_cast<std::size_t>(index)];
}

std::string SystemService::GetTestGroupStringValue(std::int32_t index, const std::string& prefix,
                                                   const std::string& defaultValue) const {
  const auto raw = GetTestGroupRawValue(index);
  if (!raw) return defaultValue;
  const std::string head = prefix + "_";
  // Guards against a record whose tests stood in another order. With prefix "speed", the raw value
  // "speed_fast" gives "fast", but "ad_on" gives the default. A raw value shorter than the prefix
  // simply fails the comparison.
  if (raw->compare(0, head.size(), head) != 0) return defaultValue;
  return raw->substr(head.size());
}

bool SystemService::GetTestGroupBoolValue(std::int32_t index, const std::string& prefix,
                                          bool defaultValue) const {
  // The empty default matches neither word, so a missing group, a wrong prefix and an unknown
  // value all end at defaultValue. Lowering the case makes "ON" count as "on".
  const std::string value = NumberText::Lower(GetTestGroupStringValue(index, prefix, ""));
  if (value == "on") return true;
  if (value == "off") return false;
  return defaultValue;
}

std::int32_t SystemService::GetTestGroupIntValue(std::int32_t index, const std::string& prefix,
                                                 std::int32_t defaultValue) const {
  const std::string value = GetTestGroupStringValue(index, prefix, "");
  if (value.empty()) return defaultValue;
  // Text that does not parse as a number also gives the default, so the caller cannot tell it from
  // a missing group.
  return NumberText::ParseInt(value).value_or(defaultValue);
}

float SystemService::GetTestGroupFloatValue(std::int32_t index, const std::string& prefix,
                                            float defaultValue) const {
  const std::string value = GetTestGroupStringValue(index, prefix, "");
  if (value.empty()) return defaultValue;
  return NumberText::ParseFloat(value).value_or(defaultValue);
}

// --- frame and pause
// -----------------------------------------------------------------------------------------

void SystemService::Update() {
  if (saveData) {
    // The cap keeps one long stall from being booked as play time. Unscaled time is used so that
    // slowing or stopping the game clock does not slow the count.
    const float dt = std::min(platform::Time::unscaledDeltaTime(), platform::Time::maximumDeltaTime());
    // Time spent in an advert is not play time and does not bring the review request nearer, but
    // it still counts towards the next save.
    if (!(adService && adService->Playing())) saveData->totalPlayTime += dt;
    _sinceSave += dt;
    if (_sinceSave >= kPlayTimeSaveInterval) Save();
  }
  if (adService) adService->ManualUpdate();
}

void SystemService::OnApplicationPause(bool paused) {
  // inSuspend lets only the first of several pause notices through; a repeated one would move
  // suspendStartTime and lose part of the pause.
  if (paused && !inSuspend) {
    inSuspend = true;
    suspendStartTime = platform::WallClock::Now();
    // In the background the system may end the process at any moment without another call.
    Save();
  } else if (!paused && inSuspend) {
    inSuspend = false;
    // Moves the level's start forward by the length of the pause. A level started at 10:00, paused
    // from 10:01 to 10:03 and finished at 10:04 then counts 2 minutes instead of 4.
    levelStartTime += platform::WallClock::Now() - suspendStartTime;
  }
}

void SystemService::OnDestroy() {
  // The game is quitting (or the boot scene going): the play time since the last save goes with it.
  Save();
  // The listener is registered with the log and not with this component, so it has to be taken out
  // by hand. The zeroed handle lets a later ManualStart register again.
  if (_logListener) Log::RemoveListener(_logListener);
  _logListener = 0;
}

// --- levels
// --------------------------------------------------------------------------------------------------

void SystemService::OnLevelStart() {
  levelStartTime = platform::WallClock::Now();
  // The frame count is kept beside the time because SendLevelResult divides one difference by the
  // other to get the average frame time.
  levelStartFrame = platform::Time::frameCount();
  if (firebase)
    firebase->AddEvent(EventType::LevelStart,
                       {Param("total_play_time", saveData ? saveData->totalPlayTime : 0.0)});
}

void SystemService::OnLevelEnd() {
  SendLevelResult("LevelEnd: t=", true);
}

void SystemService::OnLevelFail() {
  SendLevelResult("LevelFail: t=", false);
}

void SystemService::SendLevelResult(const char* logLabel, bool cleared) {
  const double t = platform::WallClock::SecondsBetween(levelStartTime, platform::WallClock::Now());
  // A level is at least one frame long; guards the division for a level booked in the frame it started.
  const std::int32_t frames = std::max(platform::Time::frameCount() - levelStartFrame, 1);
  // In milliseconds, for the log and for TryChangeResolution, while the event below carries
  // seconds. A level of 30 s over 1500 frames gives 20 here and 0.02 in the event.
  const double avgFrameTime = t * 1000.0 / frames;
  Log::Info(std::string(logLabel) + NumberText::Format(t, 3) +
            " avgFrameTime=" + NumberText::Format(avgFrameTime, 2));
  std::vector<Param> parameters{Param("level_time", t), Param("avg_frame_time", t / frames),
                                Param("total_play_time", saveData ? saveData->totalPlayTime : 0.0)};
  if (firebase) {
    if (cleared) {
      firebase->AddEvent(EventType::LevelEnd, std::move(parameters));
    } else {
      firebase->AddEvent("vo_level_fail", std::move(parameters));
    }
  }
  // Changes the resolution only at the end of a level, won or lost, so the picture does not change
  // during play and the average covers a whole level.
  TryChangeResolution(avgFrameTime);
}

// --- adverts and review
// --------------------------------------------------------------------------------------

platform::Routine SystemService::CoShowInterstitial() {
  // Once enough play time has built up, the review takes the place of one interstitial, so the
  // player never gets both at the same break. Without a record the advert is shown as usual.
  if (saveData && !saveData->reviewRequested && saveData->totalPlayTime >= reviewRequestTimeInSeconds) {
    co_yield StoreReview::CoRequestReview();
    if (saveData) {
      // Set after the flow ends, whatever its outcome, since a failed flow returns normally. If
      // the process dies while the flow is open, the flag stays unset and a later break asks
      // again.
      saveData->reviewRequested = true;
      Save();
    }
    co_return;
  }
  if (adService) co_yield adService->CoShowInterstitial();
}

platform::Routine SystemService::CoShowRewarded() {
  if (adService) co_yield adService->CoShowRewarded();
}

void SystemService::LoadRewarded() {
  if (adService) adService->LoadRewarded();
}

void SystemService::ShowMediationDebugger() {
  if (adService) adService->ShowMediationDebugger();
}

void SystemService::OnInterstitialAdEnd() {
  CountAdEnd(&SaveData::interstitialCount);
}

void SystemService::OnRewardedAdEnd() {
  CountAdEnd(&SaveData::rewardedCount);
}

// The member pointer picks which counter to raise, so both kinds of advert share the same order:
// count, save, then report both totals.
void SystemService::CountAdEnd(std::int32_t SaveData::*count) {
  if (!saveData) return;
  ++(*saveData.*count);
  Save();
  if (adService) {
    adService->TryUpdateConversionValue(saveData->interstitialCount, saveData->rewardedCount,
                                        saveData->firstOpenTime);
  }
}

// This and the four queries below answer false when there is no ad service, so callers need not
// test for one.
bool SystemService::AdPlaying() const {
  return adService && adService->Playing();
}
bool SystemService::LastAdShown() const {
  return adService && adService->LastAdShown();
}
bool SystemService::LastRewardedReceived() const {
  return adService && adService->LastRewardedReceived();
}
bool SystemService::InterstitialReady() const {
  return adService && adService->InterstitialReady();
}
bool SystemService::RewardedReady() const {
  return adService && adService->RewardedReady();
}

// --- exceptions
// ----------------------------------------------------------------------------------------------

void SystemService::OnLogReceived(const std::string& logString, const std::string& stackTrace,
                                  platform::LogType type) {
  // Ordinary errors stop here. The filter also keeps OnException from setting itself off, as long
  // as its own report is not logged as an exception.
  if (type == platform::LogType::Exception) OnException(logString, stackTrace);
}

void SystemService::OnException(const std::string& logString, const std::string& stackTrace) {
  // Limits the number of trace parameters in one event. Empty lines are skipped and use up no
  // piece.
  constexpr std::size_t kMaxPieces = 8;
  std::vector<std::string> pieces;
  std::size_t pos = 0;
  while (pos < stackTrace.size()) {
    if (stackTrace[pos] == '\n') {
      ++pos;
      continue;
    }
    // Seven lines have been taken, so the eighth piece takes all that is left. A trace of ten
    // lines gives trace1 to trace7 with one line each, and trace8 with lines eight to ten.
    if (pieces.size() == kMaxPieces - 1) {
      // The last piece holds the rest of the trace, line feeds included.
      std::size_t end = stackTrace.size();
      while (end > pos && stackTrace[end - 1] == '\n') --end;
      pieces.push_back(stackTrace.substr(pos, end - pos));
      break;
    }
    const std::size_t next = stackTrace.find('\n', pos);
    const std::size_t end = next == std::string::npos ? stackTrace.size() : next;
    pieces.push_back(stackTrace.substr(pos, end - pos));
    // Leaves pos on the line feed or at the end of the text; the top of the loop steps over the
    // former and stops at the latter.
    pos = end;
  }
  std::vector<Param> parameters{Param("message", logString)};
  std::string text = "Send Error to Firebase: " + logString + "\n";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string name = "trace" + std::to_string(i + 1);
    parameters.emplace_back(name, pieces[i]);
    text += "\t" + name + ": " + pieces[i] + "\n";
  }
  Log::Error("【Exception】\n" + text + "\n" + stackTrace);
  if (firebase) firebase->AddEvent("vo_exception", std::move(parameters));
}

// --- overlays
// ------------------------------------------------------------------------------------------------

void SystemService::ShowDebugMenu() {
  // Built on first use and then kept, so ManualStart runs once per instance. If building fails,
  // debugMenu stays empty and the next call tries again.
  if (!debugMenu) {
    debugMenu = InstantiateWith<DebugMenuBase>(debugMenuPrefab, canvasTransform.get(), "debug menu");
    if (!debugMenu) return;
    debugMenu->ManualStart(this);
  }
  debugMenu->Show();
}

void SystemService::SetEnableFpsView(bool enabled) {
  if (enabled) {
    if (!fpsView) {
      fpsView = InstantiateWith<FpsView>(platform::Resources::Load<platform::Template>(kFpsViewTemplate),
                                         canvasTransform.get(), "FPS overlay");
      if (!fpsView) return;
    }
    fpsView->Show(this);
  } else if (fpsView) {
    // The overlay is hidden and kept for the next time. Switching it off before it was ever built
    // does nothing.
    fpsView->Hide();
  }
}

Vorlan::SoundManager* SystemService::SoundManager() const {
  return soundManager.get();
}

// --- resolution
// ----------------------------------------------------------------------------------------------

std::int32_t SystemService::ScreenWidth() const {
  // Rounded up so that a fraction of a pixel still counts: 1080 at a scale of 0.67 is 723.6 and
  // gives 724. Before UpdateResolution has run the scale is 1.
  return static_cast<std::int32_t>(std::ceil(static_cast<float>(physicalWidth) * renderScale));
}
std::int32_t SystemService::ScreenHeight() const {
  return static_cast<std::int32_t>(std::ceil(static_cast<float>(physicalHeight) * renderScale));
}
float SystemService::ScreenDpi() const {
  return physicalDpi * renderScale;
}

float SystemService::UpdateResolution(float dpi, std::int32_t msaa) {
  std::vector<std::int32_t> shadows;
  // An empty slot adds a 0 instead of being skipped, so that positions in shadows and urpAssets
  // stay equal. The index Choose returns is used on both lists.
  for (const auto& asset : resolutionSettings.urpAssets)
    shadows.push_back(asset ? asset->mainLightShadowmapResolution() : 0);
  const ResolutionChoice choice = ResolutionScaling::Choose(physicalWidth, physicalHeight, physicalDpi, dpi,
                                                            resolutionSettings.minVmin, shadows);
  renderScale = choice.renderScale;
  QualityAsset& asset = *resolutionSettings.urpAssets[static_cast<std::size_t>(choice.assetIndex)];
  using NT = NumberText;
  Log::Info("SetReso: physicalDpi=" + NT::Shortest(physicalDpi) + " settingDpi=" + NT::Shortest(dpi) + " " +
            NT::Shortest(static_cast<float>(physicalWidth)) + "x" +
            NT::Shortest(static_cast<float>(physicalHeight)) + " scale=" + NT::Shortest(renderScale) +
            " shadow=" + std::to_string(shadows[static_cast<std::size_t>(choice.assetIndex)]) +
            " msaa=" + std::to_string(msaa) + " index=" + std::to_string(choice.foundIndex));
  // Any other sample count falls back to 1, which means no multisampling.
  if (msaa != 1 && msaa != 2 && msaa != 4) msaa = 1;
  asset.SetMsaaSampleCount(msaa);
  ScreenAccess::Current().SetResolution(choice.width, choice.height, true);
  // The reduction is already made through the screen resolution; a scale below 1 here would shrink
  // the picture a second time.
  asset.SetRenderScale(1.f);
  asset.MakeActive();
  // The density after scaling, which callers store in place of the one they asked for. A 400 dpi
  // screen at a scale of 0.75 returns 300.
  return physicalDpi * renderScale;
}

void SystemService::TryChangeResolution(double avgFrameTime) {
  if (!saveData) return;
  // An average of 20 ms per frame means 50 frames per second.
  const double fps = 1000.0 / avgFrameTime;
  const ResolutionScaling::Step step =
      ResolutionScaling::NextStep(fps, saveData->urpDpi, saveData->msaa, ScreenAccess::Current().dpi());
  using NT = NumberText;
  Log::Info("TryChangeReso: " + NT::Format(fps, 2) + " dpi: " + NT::Shortest(saveData->urpDpi) + " -> " +
            NT::Shortest(step.dpi) + " msaa: " + std::to_string(saveData->msaa) + " -> " +
            std::to_string(step.msaa));
  // An unchanged step leaves the screen alone, so a device that has settled does not get its
  // resolution set again after each level.
  if (step.dpi != saveData->urpDpi || step.msaa != saveData->msaa) {
    // Keeps the density reached and not the one requested, so the next NextStep starts from what
    // is really on screen.
    saveData->urpDpi = UpdateResolution(step.dpi, step.msaa);
    saveData->msaa = step.msaa;
    Save();
  }
}

// --- vibration
// -----------------------------------------------------------------------------------------------

bool SystemService::HasVibrator() const {
  // Tells whether the device can vibrate at all; the player's own switch is VibrationEnabled.
  return HyperCasual::Vibrator::Instance().Enabled();
}
bool SystemService::VibrationEnabled() const {
  return saveData && saveData->vibrationEnabled;
}
void SystemService::SetEnableVibration(bool enabled) {
  if (!saveData) return;
  saveData->vibrationEnabled = enabled;
  Save();
}
void SystemService::VibrateWeak() {
  // Only the player's switch is tested here. Whether the device has a vibrator is checked further
  // down, in Vibration::Vibrate.
  if (VibrationEnabled()) HyperCasual::Vibrator::Instance().VibrateWeak();
}
void SystemService::VibrateStrong() {
  if (VibrationEnabled()) HyperCasual::Vibrator::Instance().VibrateStrong();
}

}  // namespace Vorlan::HyperCasual
