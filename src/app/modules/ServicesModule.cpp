#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include <nlohmann/json.hpp>
#include "app/modules/Modules.h"

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/JsonNumber.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/io/PersistentData.h"
#include "platform/render/Screen.h"
#include "platform/resources/Resources.h"
#include "platform/sdk/BuildSettings.h"
#include "platform/sdk/Sdk.h"
#include "platform/sdk/SdkOverlay.h"
#include "platform/ui/RectTransform.h"
#include "presentation/DebugManager.h"
#include "presentation/DebugMenuBase.h"
#include "services/AdKeys.h"
#include "services/ServiceTypes.h"

#ifndef SLOWSTRIKE_VERSION
#define SLOWSTRIKE_VERSION "unknown"
#endif

namespace {

// The desktop stand-ins for the phone SDKs: the settings file of the data folder, then the flags.
platform::SdkSettings ReadSdkSettings(const AppOptions& options) {
  platform::SdkSettings settings =
      platform::SdkSettings::Load(platform::PersistentData::path() / "platform.json");
  // A flag replaces the file's value only when it was given. The two switches can only be turned
  // on here: a file that sets `offline` stays offline without the flag.
  if (!options.country.empty()) settings.country = options.country;
  if (options.consentApplies) settings.consentApplies = true;
  if (options.offline) settings.offline = true;
  // `adFill` is an optional, so an explicit 0 still overrides the file. Values outside the range
  // are pulled in, for example 1.5 becomes 1.
  if (options.adFill) settings.adFill = std::clamp(*options.adFill, 0.f, 1.f);
  if (!options.analyticsStatus.empty()) settings.analyticsStatus = options.analyticsStatus;
  // Nobody can tap a close button in a headless run: adverts and the review prompt close by themselves.
  if (options.headless && settings.autoClose < 0.f) settings.autoClose = 1.f;
  return settings;
}

// Development runs replay input from "dev_input.json" in the data folder, so that unattended runs can press
// the debug keys, tap dialogs and tap places of the screen (fractions of its size, origin bottom left):
//   [ {"frame": 120, "key": "E"}, {"frame": 60, "tap": "GdprDialog/Panel/AcceptButton"},
//     {"frame": 30, "tapAt": [0.15, 0.85]} ]
// A key goes down at its frame and up at the next; a tap waits from its frame until the object exists and is
// active, then presses and releases at the centre of its rectangle. A tap path names the end of the object's
// path from a root ("GdprDialog/Panel/AcceptButton"), so it does not depend on where the dialog was put.
class DevInputScript final : public platform::EngineSystem {
 public:
  // The system is added only once the file has proved to be an array; a read error, no text or
  // another shape leaves the application without it. After that a bad entry costs only itself, and
  // the rest still load.
  static void InstallFrom(platform::Application& app, const std::filesystem::path& file) {
    std::optional<std::string> text;
    try {
      text = platform::AtomicFile::Read(file);
    } catch (const std::exception& e) {
      platform::Log::Error(std::string("dev input: ") + e.what());
      return;
    }
    if (!text) return;
    // With exceptions off, a syntax error gives a discarded value, which is no array either, so
    // the check below covers both cases.
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_array()) {
      platform::Log::Error("dev input: " + file.string() + " is not a JSON array; ignored");
      return;
    }
    auto& script = app.AddSystem<DevInputScript>();
    for (const auto& entry : json) {
      Step step;
      // The order of the tests matters: looking up a missing key in a const JSON object is
      // undefined, so `contains` has to come first.
      const std::optional<std::int32_t> frame =
          entry.is_object() && entry.contains("frame") && entry["frame"].is_number_integer()
              ? platform::JsonInteger<std::int32_t>(entry["frame"])
              : std::nullopt;
      if (!frame) {
        platform::Log::Warning("dev input: an entry without a whole \"frame\" is skipped");
        continue;
      }
      step.frame = *frame;
      // An entry yields one action: a valid key wins over a tap, and a tap over tapAt. A
      // lower-case "e" is not a valid key, so such an entry falls through to the tap tests.
      if (entry.contains("key") && entry["key"].is_string() && entry["key"].get<std::string>().size() == 1 &&
          entry["key"].get<std::string>()[0] >= 'A' && entry["key"].get<std::string>()[0] <= 'Z') {
        step.key = entry["key"].get<std::string>()[0];
      } else if (entry.contains("tap") && entry["tap"].is_string()) {
        step.tap = entry["tap"].get<std::string>();
      } else if (entry.contains("tapAt") && entry["tapAt"].is_array() && entry["tapAt"].size() == 2 &&
                 platform::JsonFloat(entry["tapAt"][0]) && platform::JsonFloat(entry["tapAt"][1])) {
        step.fraction =
            glm::vec2(*platform::JsonFloat(entry["tapAt"][0]), *platform::JsonFloat(entry["tapAt"][1]));
      } else {
        platform::Log::Warning("dev input: an entry with no key A to Z, tap path or tapAt pair is skipped");
        continue;
      }
      // Steps stay in file order and need no sorting by frame, since the loop in OnFrameStart
      // compares each with its own frame.
      script._steps.push_back(step);
    }
  }

  void OnFrameStart() override {
    using platform::Input;
    const std::int32_t frame = platform::Time::frameCount() + 1;  // the frame now starting
    for (Step& step : _steps) {
      // A step is due from its frame onwards, not only on it, which lets a tap keep waiting. A
      // frame of 0 or less is due at the first call.
      if (step.done || frame < step.frame) continue;
      if (step.key) {
        // Counts on the letter codes being consecutive: 'E' - 'A' is 4, so the result is the code
        // four after A.
        const auto code =
            static_cast<platform::KeyCode>(static_cast<int>(platform::KeyCode::A) + (step.key - 'A'));
        if (!step.pressed) {
          Input::InjectKey(code, true);
          step.pressed = true;
        } else {
          Input::InjectKey(code, false);
          step.done = true;
        }
        continue;
      }
      // Release is tested before the target is looked up and uses the stored position, so the
      // touch ends where it began even if the object has moved or gone since.
      if (step.pressed) {
        Input::InjectTouch(platform::TouchPhase::Ended, kFinger, step.at);
        step.done = true;
        continue;
      }
      // The size is read at the moment of the press: [0.15, 0.85] on a screen of 1000 by 2000
      // becomes (150, 1700).
      if (step.fraction) {
        step.at = *step.fraction * glm::vec2(static_cast<float>(platform::Screen::width()),
                                             static_cast<float>(platform::Screen::height()));
        Input::InjectTouch(platform::TouchPhase::Began, kFinger, step.at);
        step.pressed = true;
        continue;
      }
      platform::GameObject* target = FindBySuffix(step.tap);
      auto* rect =
          target && target->activeInHierarchy() ? target->GetComponent<platform::RectTransform>() : nullptr;
      // Nothing is recorded here, so the search runs again at the next frame start, with no limit
      // on the wait.
      if (!rect || !rect->placed()) continue;
      glm::vec3 corners[4];
      rect->GetWorldCorners(corners);
      // The midpoint of two opposite corners: (100, 200) and (300, 260) give (200, 230). Its x and
      // y are used directly as the touch position.
      step.at = glm::vec2((corners[0] + corners[2]) * 0.5f);
      platform::Log::Info("dev input: tap " + step.tap);
      Input::InjectTouch(platform::TouchPhase::Began, kFinger, step.at);
      step.pressed = true;
    }
  }

 private:
  // Began and Ended must carry the same id to count as one touch.
  static constexpr std::int32_t kFinger = 7;

  // Starts each path with the root's own name. When several objects match, the first in root order
  // wins.
  static platform::GameObject* FindBySuffix(const std::string& suffix) {
    platform::Scene* scene = platform::Scene::active();
    if (!scene) return nullptr;
    for (platform::Transform* root : scene->roots()) {
      if (auto* found = FindBySuffix(*root, root->gameObject()->name(), suffix)) return found;
    }
    return nullptr;
  }
  // Depth first, a parent before its children; `path` is the full path of `t` and grows by one
  // name per level.
  static platform::GameObject* FindBySuffix(platform::Transform& t, const std::string& path,
                                            const std::string& suffix) {
    // The suffix must start at a whole name: "Panel/AcceptButton" matches
    // "GdprDialog/Panel/AcceptButton", while "Button" does not, because the character before it is
    // no slash.
    const bool matches = path.size() >= suffix.size() &&
                         path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                         (path.size() == suffix.size() || path[path.size() - suffix.size() - 1] == '/');
    // An inactive match does not end the search, so an active object with the same path ending can
    // still be found later.
    if (matches && t.gameObject()->activeInHierarchy()) return t.gameObject();
    for (platform::Transform* child : t.children()) {
      if (auto* found = FindBySuffix(*child, path + "/" + child->gameObject()->name(), suffix)) return found;
    }
    return nullptr;
  }
  // One of `key`, `tap` and `fraction` is filled in; a `key` of 0 means none. `at` is valid only
  // once a touch step is `pressed`.
  struct Step {
    std::int32_t frame = 0;
    char key = 0;
    std::string tap;
    std::optional<glm::vec2> fraction;
    glm::vec2 at{0.f};
    bool pressed = false;
    bool done = false;
  };
  std::vector<Step> _steps;
};

}  // namespace

void InstallServices(platform::Application& app, const AppOptions& options) {
  platform::Sdk::Install(ReadSdkSettings(options));
  app.AddSystem<platform::SdkPump>();
  platform::SdkOverlayView::Create();

  platform::BuildSettings::Load(platform::BuildSettings::DefaultFile());
  Vorlan::AdKeysXXX::CheckForms();

  const std::string version = SLOWSTRIKE_VERSION;
  // The menu shows the part before the build suffix: "1.4.2+abc" becomes "1.4.2". Without a '+',
  // `find` returns npos and the whole text is kept.
  Vorlan::DebugMenuBase::SetAppVersion(version.substr(0, version.find('+')));
  // The asset carries the full version, suffix included. The lambda holds its own copy because it
  // can be called after this function has returned.
  platform::Resources::RegisterProvider(Vorlan::DebugMenuBase::kBuildVersionAsset,
                                        [version] { return std::make_shared<Vorlan::TextAsset>(version); });

  DebugManager::SetDevelopmentBuild(options.dev);
  if (options.dev) DevInputScript::InstallFrom(app, platform::PersistentData::path() / "dev_input.json");
  RegisterServiceTypes();
}
