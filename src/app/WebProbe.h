#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/ScreenView.h"
#include "platform/core/Application.h"

// In the browser the game tells the page, every frame, where its handles and markers are, so that a test can
// touch them as a player would. Points are CSS pixels of the canvas, origin at its top left.

// The game's screen (`content` pixels, origin bottom left) is shown as the largest rectangle of its aspect
// centred in the canvas (`css` pixels, origin top left).
glm::vec2 ScreenToCanvasCss(glm::vec2 screenPoint, glm::vec2 content, glm::vec2 css);

struct WebProbeState {
  std::int32_t frame = 0;
  double unscaledTime = 0.0;
  std::int32_t level = 0;  // the save's level counter of the attempt being played
  std::string levelName;
  bool ikMoment = false;
  bool handleHeld = false;
  bool fighterHit = false;  // the enemy's blow has landed in this attempt
  std::vector<glm::vec2> handles;
  std::optional<glm::vec2> marker;     // the target enemy's weak point
  std::optional<glm::vec2> enemyBody;  // the target enemy's hips
  std::optional<glm::vec2> shield;     // the target enemy's shield, while it shows its weak point
  std::optional<glm::vec2> nextButton;
  std::string screen;  // "Success", "Failed", or empty while neither is up
  std::optional<std::int32_t> savedLevel;
  glm::vec2 canvas{0.f};  // the canvas size the points were mapped to
};

// The state of the running game as `view` shows it, for a canvas of `css` pixels.
WebProbeState BuildProbeState(const ScreenView& view, glm::vec2 css, std::optional<std::int32_t> savedLevel);
std::string ProbeJson(const WebProbeState& state);
// The `level` of the save file as it is on the storage now; nothing when it is missing or unreadable (the
// game itself reports a damaged save when it loads it).
std::optional<std::int32_t> ReadSavedLevel();

// Publishes the state at the end of every frame; the save file is read again every `kSaveReadFrames`.
class WebProbe final : public platform::EngineSystem {
 public:
  static constexpr int kSaveReadFrames = 30;
  using Publish = std::function<void(const std::string& json)>;
  using CanvasSize = std::function<glm::vec2()>;
  WebProbe(Publish publish, CanvasSize canvasSize)
      : _publish(std::move(publish)), _canvasSize(std::move(canvasSize)) {}
  void OnEndOfFrame() override;

 private:
  Publish _publish;
  CanvasSize _canvasSize;
  ScreenView _view;
  std::optional<std::int32_t> _savedLevel;
  int _framesToSaveRead = 0;
};

// In the web build, hands the state to the page as `window.slowstrikeProbe` (and notes the time of the first
// frame as `window.slowstrikeFirstFrameMs`); elsewhere does nothing.
void InstallWebProbe(platform::Application& app);
