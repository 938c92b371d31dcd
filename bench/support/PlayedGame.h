#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/core/Application.h"

struct LevelData;

namespace bench {

// The game as `slowstrike --headless --fixed-dt 0.0166667 [--render] [--autoplay=MODE]` runs it, on the
// shipped content, in a data folder of its own that is removed again at the end.
class PlayedGame {
 public:
  struct Options {
    bool render = false;
    int screenWidth = 540;
    int screenHeight = 1170;
    float screenDpi = 200.f;
    std::string autoplay = "win";                       // empty: nobody plays
    std::string folderName = "slowstrike-played-game";  // under the temporary folder, with the process id
  };

  explicit PlayedGame(const Options& options);
  ~PlayedGame();
  PlayedGame(const PlayedGame&) = delete;
  PlayedGame& operator=(const PlayedGame&) = delete;

  platform::Application& app() { return _app; }
  // The level being played, or null between levels.
  LevelData* level() const;
  void Frame() { _app.Frame(); }
  // What the autoplay bot took of the last frame (it looks over the whole scene at the end of each frame);
  // zero without the bot. A player's frame does not include it.
  double botMilliseconds() const;

 private:
  // Notes the time when the end of the frame reaches it; one before the bot and one after.
  class Stopwatch final : public platform::EngineSystem {
   public:
    void OnEndOfFrame() override { at = std::chrono::steady_clock::now(); }
    std::chrono::steady_clock::time_point at{};
  };

  std::filesystem::path _folder;
  platform::Application _app;
  Stopwatch* _beforeBot = nullptr;
  Stopwatch* _afterBot = nullptr;
};

// What part of play a frame belongs to, judged from the level's flags before the frame runs.
enum class PlayPhase { Other, Normal, IkMoment, Attack, Ragdoll, Replay };
inline constexpr int kPlayPhases = 6;
const char* PhaseName(PlayPhase phase);

class PhaseTracker {
 public:
  PlayPhase Next(const LevelData* level);

 private:
  static constexpr int kAttackFrames = 20;    // the strike itself, before the body flies
  static constexpr int kRagdollFrames = 120;  // a flung body after the attack has ended
  const LevelData* _level = nullptr;
  int _sinceAttack = -1;
};

}  // namespace bench
