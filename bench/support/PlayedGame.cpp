/*
 * Runs the whole game inside a benchmark process and sorts its frames by part of play. The
 * constructor points the saves at a private folder, installs the modules and places the boot
 * scene; the caller then runs the frames, and the destructor empties the save queue before
 * deleting the folder. PhaseTracker works apart from the game object: it counts calls, so it must
 * be given the level once a frame.
 */
#include "PlayedGame.h"

#include <unistd.h>

#include <string>

#include "app/AppOptions.h"
#include "app/Autoplay.h"
#include "app/modules/Modules.h"
#include "core/Data.h"
#include "flow/BootScene.h"
#include "flow/GameManager.h"
#include "level/Level.h"
#include "platform/core/Log.h"
#include "platform/io/FileWriter.h"
#include "platform/io/PersistentData.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"

namespace bench {

PlayedGame::PlayedGame(const Options& options)
    // The process id keeps games played at the same time (ctest -j) out of each other's save files.
    : _folder(std::filesystem::temp_directory_path() /
              (options.folderName + "-" + std::to_string(getpid()))) {
  using namespace platform;
  Log::SetEchoToStderr(false);
  // A folder left by an earlier process with the same id would hand its saves to this game.
  std::filesystem::remove_all(_folder);
  PersistentData::SetPath(_folder);
  AppOptions app;
  app.headless = true;
  app.render = options.render;
  app.screenWidth = options.screenWidth;
  app.screenHeight = options.screenHeight;
  app.screenDpi = options.screenDpi;
  app.fixedDt = 1.f / 60.f;
  app.autoplay = options.autoplay;
  _app.SetFixedFrameDelta(app.fixedDt);
  InstallAllModules(_app, app);
  if (!app.autoplay.empty()) {
    // The bot's cost is the gap between the two stopwatches, so it has to be installed between
    // them.
    _beforeBot = &_app.AddSystem<Stopwatch>();
    InstallAutoplay(_app, app.autoplay);
    _afterBot = &_app.AddSystem<Stopwatch>();
  }
  if (auto boot = Resources::Load<Template>(app.scene)) InstantiateBootScene(*boot);
}

PlayedGame::~PlayedGame() {
  platform::FileWriter::Flush();  // the saves still queued, before their folder goes
  std::error_code ignored;
  std::filesystem::remove_all(_folder, ignored);
}

LevelData* PlayedGame::level() const {
  GameManager* manager = GameManager::instance.get();
  LevelData* level = manager ? manager->data().level.get() : nullptr;
  return level && level->root ? level : nullptr;
}

double PlayedGame::botMilliseconds() const {
  if (!_beforeBot || !_afterBot) return 0.0;
  return std::chrono::duration<double, std::milli>(_afterBot->at - _beforeBot->at).count();
}

const char* PhaseName(PlayPhase phase) {
  switch (phase) {
    case PlayPhase::Other:
      return "between levels";
    case PlayPhase::Normal:
      return "normal";
    case PlayPhase::IkMoment:
      return "IK moment";
    case PlayPhase::Attack:
      return "attack";
    case PlayPhase::Ragdoll:
      return "ragdoll";
    case PlayPhase::Replay:
      return "replay";
  }
  return "?";
}

PlayPhase PhaseTracker::Next(const LevelData* level) {
  if (level != _level) {
    _level = level;
    _sinceAttack = -1;
  }
  if (!level) return PlayPhase::Other;
  if (level->replay) return PlayPhase::Replay;
  // The count is 0 on the first attack frame and goes on below once the flag drops. Without damage
  // or a replay, calls 1 to 20 (0 to 19) give Attack, the next 120 (20 to 139) Ragdoll, then
  // Normal. Only an IK moment or another level pointer resets it.
  if (level->process.attack) _sinceAttack = _sinceAttack < 0 ? 0 : _sinceAttack + 1;
  if (level->process.damage) return PlayPhase::Ragdoll;
  if (level->process.ikEnabled) {
    _sinceAttack = -1;
    return PlayPhase::IkMoment;
  }
  if (_sinceAttack >= 0) {
    if (!level->process.attack) ++_sinceAttack;
    if (_sinceAttack < kAttackFrames) return PlayPhase::Attack;
    if (_sinceAttack < kAttackFrames + kRagdollFrames) return PlayPhase::Ragdoll;
  }
  return PlayPhase::Normal;
}

}  // namespace bench
