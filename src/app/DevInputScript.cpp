/*
 * Plays a list of timed key strokes and taps into the input system. Parse turns JSON text into
 * steps, InstallFrom hands them to a system it adds to the application, and OnFrameStart moves on
 * every step that is due and not done, through the Advance overload for its action. Keys and taps
 * share one pattern: one call presses, the next call releases and marks the run done. What must
 * last between those calls is kept in the step's own Run, so steps may overlap.
 */
#include "app/DevInputScript.h"

#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/JsonNumber.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/io/PersistentData.h"
#include "platform/render/Screen.h"
#include "platform/ui/RectTransform.h"

namespace {

// The touch id shared by all injected taps; a press and its release must carry the same one.
constexpr std::int32_t kFinger = 7;

// The first active object whose path from a root ends with `suffix` at a name boundary.
platform::GameObject* FindBySuffix(platform::Transform& t, const std::string& path,
                                   const std::string& suffix) {
  // The name boundary keeps "Panel" from matching "Canvas/BigPanel" while "Canvas/Panel" matches.
  // Equal lengths are tested first, since there is then no character before the suffix to look at.
  const bool matches = path.size() >= suffix.size() &&
                       path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                       (path.size() == suffix.size() || path[path.size() - suffix.size() - 1] == '/');
  // An inactive match does not end the search: it goes on through the children and then the
  // siblings, so an active object of the same name further on can still be found.
  if (matches && t.gameObject()->activeInHierarchy()) return t.gameObject();
  for (platform::Transform* child : t.children()) {
    if (auto* found = FindBySuffix(*child, path + "/" + child->gameObject()->name(), suffix)) return found;
  }
  return nullptr;
}

platform::GameObject* FindBySuffix(const std::string& suffix) {
  platform::Scene* scene = platform::Scene::active();
  if (!scene) return nullptr;
  for (platform::Transform* root : scene->roots()) {
    if (auto* found = FindBySuffix(*root, root->gameObject()->name(), suffix)) return found;
  }
  return nullptr;
}

// The action an entry names, if it names one it can use.
std::optional<std::variant<DevInputScript::KeyStroke, DevInputScript::TapObject, DevInputScript::TapPoint>>
ReadAction(const nlohmann::json& entry) {
  // Each key is looked up with contains first, because operator[] on a const JSON object requires
  // the key to exist. An unusable "key", such as a lowercase letter, falls through to "tap" and
  // "tapAt".
  if (entry.contains("key") && entry["key"].is_string()) {
    const std::string key = entry["key"].get<std::string>();
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return DevInputScript::KeyStroke{key[0]};
  }
  if (entry.contains("tap") && entry["tap"].is_string()) {
    return DevInputScript::TapObject{entry["tap"].get<std::string>()};
  }
  if (entry.contains("tapAt") && entry["tapAt"].is_array() && entry["tapAt"].size() == 2) {
    const std::optional<float> x = platform::JsonFloat(entry["tapAt"][0]);
    const std::optional<float> y = platform::JsonFloat(entry["tapAt"][1]);
    if (x && y) return DevInputScript::TapPoint{glm::vec2(*x, *y)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<DevInputScript::Step>> DevInputScript::Parse(std::string_view text,
                                                                       const std::string& source) {
  // With exceptions turned off, malformed text gives a discarded value, which is not an array, so
  // it takes the same way out as valid JSON of another kind.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_array()) {
    platform::Log::Error("dev input: " + source + " is not a JSON array; ignored");
    return std::nullopt;
  }
  std::vector<Step> steps;
  for (const auto& entry : json) {
    // A number written as 60.0 is a floating-point value to the JSON library, so its entry is
    // skipped.
    const std::optional<std::int32_t> frame =
        entry.is_object() && entry.contains("frame") && entry["frame"].is_number_integer()
            ? platform::JsonInteger<std::int32_t>(entry["frame"])
            : std::nullopt;
    if (!frame) {
      platform::Log::Warning("dev input: an entry without a whole \"frame\" is skipped");
      continue;
    }
    auto action = ReadAction(entry);
    if (!action) {
      platform::Log::Warning("dev input: an entry with no key A to Z, tap path or tapAt pair is skipped");
      continue;
    }
    steps.push_back(Step{*frame, std::move(*action)});
  }
  return steps;
}

void DevInputScript::InstallFrom(platform::Application& app, const std::filesystem::path& file) {
  std::optional<std::string> text;
  try {
    text = platform::AtomicFile::Read(file);
  } catch (const std::exception& e) {
    platform::Log::Error(std::string("dev input: ") + e.what());
    return;
  }
  // No text without an exception means there is no script, which is normal and not logged.
  if (!text) return;
  if (auto steps = Parse(*text, file.string())) app.AddSystem<DevInputScript>(std::move(*steps));
}

DevInputScript::DevInputScript(std::vector<Step> steps) {
  for (Step& step : steps) _runs.push_back(Run{std::move(step)});
}

void DevInputScript::OnFrameStart() {
  const std::int32_t frame = platform::Time::frameCount() + 1;  // the frame now starting
  for (Run& run : _runs) {
    // The comparison is "not before" and not "equal", so a run is called again in the frames after
    // its first, which the release and the waiting for an object depend on. Steps due in the same
    // frame go in script order.
    if (run.done || frame < run.step.frame) continue;
    std::visit([&run](const auto& action) { Advance(action, run); }, run.step.action);
  }
}

void DevInputScript::Advance(const KeyStroke& stroke, Run& run) {
  // Counts from KeyCode::A, so 'E' is A + 4; this relies on the letter codes being consecutive and
  // in order.
  const auto code =
      static_cast<platform::KeyCode>(static_cast<int>(platform::KeyCode::A) + (stroke.key - 'A'));
  platform::Input::InjectKey(code, !run.pressed);
  // Must come before pressed is set: the first call leaves done false, and the second, finding
  // pressed true, sends the key up and finishes.
  run.done = run.pressed;
  run.pressed = true;
}

void DevInputScript::Advance(const TapObject& tap, Run& run) {
  // The release does not look for the object again, so it is sent even when the press made the
  // object disappear.
  if (run.pressed) {
    Release(run);
    return;
  }
  platform::GameObject* target = FindBySuffix(tap.path);
  auto* rect =
      target && target->activeInHierarchy() ? target->GetComponent<platform::RectTransform>() : nullptr;
  if (!rect || !rect->placed()) {
    // Counts only failed looks. With a step at frame 60 and a limit of 600, the last look is at
    // frame 659.
    if (++run.waited >= kTapWaitFrames) {
      platform::Log::Warning("dev input: tap " + tap.path + " given up: the object was not there within " +
                             std::to_string(kTapWaitFrames) + " frames");
      run.done = true;
    }
    return;
  }
  glm::vec3 corners[4];
  rect->GetWorldCorners(corners);
  platform::Log::Info("dev input: tap " + tap.path);
  // The midpoint of two opposite corners is the centre. Its x and y go in as the touch position
  // without conversion, and z is dropped.
  Press(run, glm::vec2((corners[0] + corners[2]) * 0.5f));
}

void DevInputScript::Advance(const TapPoint& tap, Run& run) {
  if (run.pressed) {
    Release(run);
    return;
  }
  // The size is read when the tap is pressed. On a 1080x2340 screen the fractions 0.15 and 0.85
  // give the point 162, 1989.
  Press(run, tap.fraction * glm::vec2(static_cast<float>(platform::Screen::width()),
                                      static_cast<float>(platform::Screen::height())));
}

void DevInputScript::Press(Run& run, glm::vec2 at) {
  run.at = at;
  platform::Input::InjectTouch(platform::TouchPhase::Began, kFinger, at);
  run.pressed = true;
}

// Needs an earlier Press on the same run, which stored the position; callers check pressed for
// that.
void DevInputScript::Release(Run& run) {
  platform::Input::InjectTouch(platform::TouchPhase::Ended, kFinger, run.at);
  run.done = true;
}
