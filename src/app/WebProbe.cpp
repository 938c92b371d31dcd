/*
 * Describes the running game as JSON at the end of every frame. The probe gathers a ScreenView,
 * adds what the game manager knows about the current attempt, maps the points to CSS pixels of the
 * canvas and passes the text to a publish function. That function and the one that measures the
 * canvas are handed in from outside, so only the installer at the end deals with the browser. The
 * saved level comes from the save file itself, not from the game's memory, and is read again at
 * intervals.
 */
#include "app/WebProbe.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/FileIoUtil.h"
#include "core/UserData.h"
#include "flow/GameManager.h"
#include "input/DfButton.h"
#include "level/Enemy.h"
#include "level/EnemyWeakPointUi.h"
#include "level/Level.h"
#include "level/PlayerIkUi.h"
#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Screen.h"
#include "platform/ui/RectTransform.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

// The smaller ratio makes the whole picture fit and the rest is split into equal margins. Content
// of 1000x2000 in a canvas of 500x800 gives a scale of 0.4 and a margin of 50 on the left; the
// point (500, 500) lands at (250, 600), as y is flipped.
glm::vec2 ScreenToCanvasCss(glm::vec2 screenPoint, glm::vec2 content, glm::vec2 css) {
  // Without a screen size the divisions below have no meaning, so every point becomes the origin.
  if (content.x <= 0.f || content.y <= 0.f) return glm::vec2(0.f);
  const float scale = std::min(css.x / content.x, css.y / content.y);
  const glm::vec2 offset = (css - content * scale) * 0.5f;
  return offset + glm::vec2(screenPoint.x, content.y - screenPoint.y) * scale;
}

namespace {

// A missing enemy, animator or hip bone, or hips behind the camera, all give no point.
std::optional<glm::vec2> EnemyBodyOnScreen(Enemy* enemy) {
  platform::Animator* animator = enemy ? enemy->animator() : nullptr;
  const platform::Transform* hips =
      animator ? animator->GetBoneTransform(platform::HumanBodyBones::Hips) : nullptr;
  if (!hips) return std::nullopt;
  return WorldOnScreen(hips->position());
}

// Rounds in double precision so that the JSON shows 12.3 and not the long tail a float would bring
// along.
nlohmann::json PointJson(glm::vec2 p) {
  // A tenth of a CSS pixel is finer than any touch.
  auto round = [](float v) { return std::round(static_cast<double>(v) * 10.0) / 10.0; };
  return nlohmann::json::array({round(p.x), round(p.y)});
}

// A missing point is written as null, so its key is still there for the page.
nlohmann::json OptionalPointJson(const std::optional<glm::vec2>& p) {
  return p ? PointJson(*p) : nlohmann::json(nullptr);
}

}  // namespace

WebProbeState BuildProbeState(const ScreenView& view, glm::vec2 css, std::optional<std::int32_t> savedLevel) {
  WebProbeState state;
  state.frame = platform::Time::frameCount();
  state.unscaledTime = platform::Time::unscaledTime();
  state.savedLevel = savedLevel;
  state.canvas = css;
  // Read anew for each state, so the points follow a change of the screen size.
  const glm::vec2 content(static_cast<float>(platform::Screen::width()),
                          static_cast<float>(platform::Screen::height()));
  auto toCss = [&](glm::vec2 p) { return ScreenToCanvasCss(p, content, css); };

  // Stays null without a running level, and the enemy's body is then left out.
  Enemy* target = nullptr;
  if (GameManager* game = GameManager::instance.get()) {
    const Data& data = game->data();
    if (data.user) state.level = data.user->level;
    // Without a level that has its root, the level fields keep their defaults: an empty name and
    // false flags.
    if (const LevelData* level = data.level.get(); level && level->root) {
      state.levelName = level->name;
      state.ikMoment = level->process.setIk;
      // A failed level counts as a hit even when the damage flag is not set.
      state.fighterHit = level->process.damage || level->failed;
      // The level keeps the last handle taken; it is held while the handle itself says so.
      const PlayerIkUi* held = level->pointerDownIkUi.get();
      state.handleHeld = held && held->pointerDown() && held->gameObject()->activeInHierarchy();
      target = level->targetEnemy.get();
    }
  }
  for (const glm::vec2 handle : view.handles) state.handles.push_back(toCss(handle));
  if (view.marker) {
    state.marker = toCss(ScreenPoint(*view.marker->transform()));
    // The shield is looked up from the marker's own enemy, so without a marker there is no shield
    // point either.
    if (const std::optional<glm::vec2> shield = ShieldOf(*view.marker)) state.shield = toCss(*shield);
  }
  if (const std::optional<glm::vec2> body = EnemyBodyOnScreen(target)) state.enemyBody = toCss(*body);
  if (view.nextButton) {
    if (const auto* rect = view.nextButton->gameObject()->GetComponent<platform::RectTransform>()) {
      state.nextButton = toCss(RectCentre(*rect));
    }
  }
  // Should both screens be up, "Failed" is reported, as it is checked last.
  for (const char* screen : {"Success", "Failed"}) {
    if (view.Shows(screen)) state.screen = screen;
  }
  return state;
}

// The key names are what the page reads, so renaming one breaks its readers. An unknown saved
// level becomes null, which keeps it apart from level 0.
std::string ProbeJson(const WebProbeState& state) {
  nlohmann::json handles = nlohmann::json::array();
  for (const glm::vec2 handle : state.handles) handles.push_back(PointJson(handle));
  const nlohmann::json json = {
      {"frame", state.frame},
      {"unscaledTime", state.unscaledTime},
      {"level", state.level},
      {"levelName", state.levelName},
      {"ikMoment", state.ikMoment},
      {"handleHeld", state.handleHeld},
      {"fighterHit", state.fighterHit},
      {"handles", std::move(handles)},
      {"marker", OptionalPointJson(state.marker)},
      {"enemyBody", OptionalPointJson(state.enemyBody)},
      {"shield", OptionalPointJson(state.shield)},
      {"nextButton", OptionalPointJson(state.nextButton)},
      {"screen", state.screen},
      {"savedLevel", state.savedLevel ? nlohmann::json(*state.savedLevel) : nlohmann::json(nullptr)},
      {"canvas", PointJson(state.canvas)},
  };
  return json.dump();
}

std::optional<std::int32_t> ReadSavedLevel() {
  if (!FileIoUtil::Exists(UserData::_path)) return std::nullopt;
  const std::optional<std::string> text = FileIoUtil::Load(UserData::_path);
  if (!text) return std::nullopt;
  // With exceptions off, broken JSON yields a discarded value that goes on to FromJson instead of
  // throwing in the middle of a frame.
  const auto json = nlohmann::ordered_json::parse(*text, nullptr, /*allow_exceptions=*/false);
  std::string error;
  const std::optional<UserData> user = UserData::FromJson(json, error);
  if (!user) return std::nullopt;
  return user->level;
}

void WebProbe::OnEndOfFrame() {
  // The counter starts at 0, so the first frame reads the save. It is then set to 29 and counts
  // down, which puts the next reads at frames 31 and 61.
  if (_framesToSaveRead-- <= 0) {
    _savedLevel = ReadSavedLevel();
    _framesToSaveRead = kSaveReadFrames - 1;
  }
  // The view must be gathered before the state is built from it. It is a member so that the handle
  // list can reuse its memory.
  _view.Gather();
  _publish(ProbeJson(BuildProbeState(_view, _canvasSize(), _savedLevel)));
}

#ifdef __EMSCRIPTEN__

namespace {

// The game's canvas is the module's; a page without one set gets its first canvas.
EM_JS(double, slowstrike_probe_canvas_css, (int height), {
  var canvas = Module['canvas'] || document.querySelector('canvas');
  if (!canvas) return 0;
  var rect = canvas.getBoundingClientRect();
  return height ? rect.height : rect.width;
});

// The start time is stored only while none is set, so later frames leave it alone. Parsing creates
// a new object for each frame, so a page that holds on to an earlier one keeps an unchanged
// snapshot.
EM_JS(void, slowstrike_probe_publish, (const char* json), {
  if (!globalThis['slowstrikeFirstFrameMs']) globalThis['slowstrikeFirstFrameMs'] = performance.now();
  globalThis['slowstrikeProbe'] = JSON.parse(UTF8ToString(json));
});

}  // namespace

void InstallWebProbe(platform::Application& app) {
  app.AddSystem<WebProbe>([](const std::string& json) { slowstrike_probe_publish(json.c_str()); },
                          [] {
                            // The canvas is measured on every frame, width with 0 and height with
                            // 1, so the points follow a resized page. Without a canvas both are 0.
                            return glm::vec2(static_cast<float>(slowstrike_probe_canvas_css(0)),
                                             static_cast<float>(slowstrike_probe_canvas_css(1)));
                          });
}

#else

void InstallWebProbe(platform::Application&) {}

#endif
