#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Application.h"

// Development runs replay input from "dev_input.json" in the data folder, so that unattended runs can press
// the debug keys, tap dialogs and tap places of the screen (fractions of its size, origin bottom left):
//   [ {"frame": 120, "key": "E"}, {"frame": 60, "tap": "GdprDialog/Panel/AcceptButton"},
//     {"frame": 30, "tapAt": [0.15, 0.85]} ]
// A key goes down at its frame and up at the next; a tap waits from its frame until the object exists and is
// active (for at most kTapWaitFrames frames, then it gives up with a warning), then presses and releases at
// the centre of its rectangle. Input is queued at the start of a frame,
// after the input system has taken that frame's events, so the game's updates see it one frame later. A tap
// path names the end of the object's path from a root ("GdprDialog/Panel/AcceptButton"), so it does not
// depend on where the dialog was put.
class DevInputScript final : public platform::EngineSystem {
 public:
  // A letter key, A to Z: down at the step's frame, up at the next.
  struct KeyStroke {
    char key = 'A';
  };
  // A press and a release at the centre of the object whose path ends with `path`, once it is active.
  struct TapObject {
    std::string path;
  };
  // A press at the step's frame and a release at the next, at fractions of the screen's size.
  struct TapPoint {
    glm::vec2 fraction{0.f};
  };
  struct Step {
    std::int32_t frame = 0;
    std::variant<KeyStroke, TapObject, TapPoint> action;
  };

  // The steps of a script's JSON text, in their order. Entries that name no frame or no action are skipped
  // with a warning; text that is not a JSON array gives nothing, with an error naming `source`.
  static std::optional<std::vector<Step>> Parse(std::string_view text, const std::string& source);
  // Adds the script of `file` to the application when the file exists and holds a JSON array.
  static void InstallFrom(platform::Application& app, const std::filesystem::path& file);

  // How long a tap waits for its object: ten seconds at 60 frames per second. A tap that waited for ever
  // would search the scene every frame of the run.
  static constexpr std::int32_t kTapWaitFrames = 600;

  explicit DevInputScript(std::vector<Step> steps);
  void OnFrameStart() override;

 private:
  struct Run {
    Step step;
    bool pressed = false;
    bool done = false;
    std::int32_t waited = 0;  // frames a tap has looked for its object
    glm::vec2 at{0.f};        // where a tap pressed, so that it releases there
  };
  // Each advances its run by one frame.
  static void Advance(const KeyStroke& stroke, Run& run);
  static void Advance(const TapObject& tap, Run& run);
  static void Advance(const TapPoint& tap, Run& run);
  static void Press(Run& run, glm::vec2 at);
  static void Release(Run& run);

  std::vector<Run> _runs;
};
