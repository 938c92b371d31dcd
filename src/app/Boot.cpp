#include "app/Boot.h"

#include <clocale>
#include <cstdio>
#include <locale>
#include <memory>
#include <optional>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include "app/Autoplay.h"
#include "app/ReplayExport.h"
#include "app/ReplayFiles.h"
#include "app/WebProbe.h"
#include "app/modules/Modules.h"
#include "flow/BootScene.h"
#include "flow/GameManager.h"
#include "level/Level.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Random.h"
#include "platform/core/StopSignals.h"
#include "platform/core/Time.h"
#include "platform/io/FileWriter.h"
#include "platform/io/PersistentData.h"
#include "platform/io/PreferenceStore.h"
#include "platform/render/RenderSystem.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"
#include "presentation/ReplayFile.h"

namespace {

// Saves preferences at the end of any frame that changed them.
class PreferenceSaver final : public platform::EngineSystem {
 public:
  void OnEndOfFrame() override { platform::PreferenceStore::SaveIfChanged(); }
};

// SIGTERM or SIGINT ends the run at the end of the frame in which it arrived, by the same way out as any
// other end, so the player's data is saved; the exit status says which signal it was.
class SignalStop final : public platform::EngineSystem {
 public:
  void OnEndOfFrame() override {
    const int signal = platform::StopSignals::Received();
    if (signal == 0) return;
    platform::Application::instance()->Quit(128 + signal,
                                            std::string("stopped by ") + platform::StopSignals::Name(signal));
  }
};

// Headless runs say what they are doing every few seconds of game clock.
class ProgressReporter final : public platform::EngineSystem {
 public:
  void OnEndOfFrame() override {
    const double now = platform::Time::unscaledTime();
    if (now < _next) return;
    _next = now + 5.0;
    std::fprintf(stderr, "slowstrike: frame %d, %.1f s, time scale %.6g\n", platform::Time::frameCount(), now,
                 static_cast<double>(platform::Time::timeScale()));
  }

 private:
  double _next = 0.0;
};

// --levels N: ends the run once N level attempts have finished (the (N+1)-th has just begun).
class AttemptLimit final : public platform::EngineSystem {
 public:
  explicit AttemptLimit(std::int32_t limit) : _limit(limit) {}
  void OnEndOfFrame() override {
    GameManager* game = GameManager::instance.get();
    if (!game) return;
    const std::shared_ptr<LevelData>& level = game->data().level;
    if (!level || !level->root || level == _current) return;
    if (_current) ++_finished;
    _current = level;
    if (_finished >= _limit) {
      platform::Log::Info("slowstrike: " + std::to_string(_finished) + " level attempts finished");
      platform::Application::instance()->Quit(0);
    }
  }

 private:
  std::int32_t _limit;
  std::int32_t _finished = 0;
  std::shared_ptr<LevelData> _current;
};

// What a run keeps until it ends. It lives on the heap: in the browser the frames are called by the page
// after RunGame's stack frame is gone.
struct GameRun {
  AppOptions options;
  std::shared_ptr<const ReplayRecording> replay;
  std::optional<platform::Application> app;  // made once the replay file, if any, has been read
};

}  // namespace

int RunGame(const AppOptions& given) {
  using namespace platform;
  auto run = std::make_unique<GameRun>();
  run->options = given;
  AppOptions& options = run->options;
  if (!options.exportReplay.empty()) {
    // A clip is rendered, also headless; a file's replay is played at the clip's 30 frames per second.
    options.render = true;
    if (!options.replay.empty()) options.fixedDt = 1.f / 30.f;
  }
  // Numbers are written and read the same way whatever the user's language.
  std::setlocale(LC_ALL, "C");
  std::locale::global(std::locale::classic());

  if (!options.logFile.empty() && !Log::SetFile(options.logFile)) {
    std::fprintf(stderr, "slowstrike: cannot open log file %s\n", options.logFile.c_str());
    return 1;
  }
  if (!options.dataDir.empty()) PersistentData::SetPath(options.dataDir);
  // A returning player's first frame reads its shader programs back instead of compiling them.
  RenderSystem::SetProgramCache(PersistentData::path() / "cache" / "programs");
  if (const int removed = AtomicFile::RemoveStaleTemporaries(PersistentData::path()); removed > 0) {
    Log::Info("slowstrike: removed " + std::to_string(removed) + " temporary files of interrupted writes");
  }
  if (options.seed) Random::Seed(*options.seed);
  // Where the content comes from depends on how the program was built and installed; say it once.
  Log::Info("slowstrike: content from " + Resources::contentRoot().string());

  StopSignals::Install();
  std::shared_ptr<const ReplayRecording>& replay = run->replay;
  if (!options.replay.empty()) {
    std::string error;
    replay = LoadReplayFile(ReplayFilePath(options.replay), error);
    if (!replay) {
      std::fprintf(stderr, "slowstrike: cannot play the replay %s: %s\n", options.replay.c_str(),
                   error.c_str());
      return 1;
    }
  }
  Application& app = run->app.emplace();
  app.SetFixedFrameDelta(options.fixedDt);
  InstallAllModules(app, options);
  app.AddSystem<PreferenceSaver>();
  app.AddSystem<SignalStop>();
  InstallWebProbe(app);
  if (options.levels) app.AddSystem<AttemptLimit>(*options.levels);
  // An export ends the run after one loop of the replay: the bot must not tap next before that.
  if (!options.autoplay.empty()) InstallAutoplay(app, options.autoplay, options.exportReplay.empty());
  if (options.headless) {
    app.AddSystem<ProgressReporter>();
    // On the real clock a headless run keeps a phone's pace; with --fixed-dt it simulates as fast as it can.
    if (!options.fixedDt) app.SetTargetFrameRate(60);
  }

  if (!options.saveReplay.empty()) InstallReplaySaver(app, ReplayFilePath(options.saveReplay));
  if (!options.exportReplay.empty()) InstallReplayExporter(app, options.exportReplay);
  InstallClipOnSave(options);

  auto boot = Resources::Load<Template>(options.scene);
  if (!boot) {
    Log::Error("cannot load the scene \"" + options.scene + "\" from " + Resources::contentRoot().string());
    return 1;
  }
  try {
    InstantiateBootScene(*boot);
  } catch (const std::exception& e) {
    Log::Error(e.what());
    return 1;
  }
  if (replay) {
    std::string error = "the scene has no game to play it";
    if (!GameManager::instance || !GameManager::instance->PlayReplay(replay, error)) {
      std::fprintf(stderr, "slowstrike: cannot play the replay %s: %s\n", options.replay.c_str(),
                   error.c_str());
      return 1;
    }
  }

  Application::RunLimits limits;
  limits.frames = options.frames;
  limits.seconds = options.seconds;
  const auto finish = [&app](int status) {
    if (status != 0 && !app.exitReason().empty()) Log::Error(app.exitReason());
    if (auto* render = app.GetSystem<RenderSystem>()) {
      // A last-frame picture is written only now; a numbered one that failed has already ended the run.
      render->FinishScreenshot();
      if (const std::string& failure = render->screenshotError();
          !failure.empty() && failure != app.exitReason()) {
        Log::Error(failure);
        if (status == 0) status = 1;
      }
    }
    PreferenceStore::SaveIfChanged();
    // Saves run on the file writer's thread: on disk before the program ends, and a failure logged.
    FileWriter::Flush();
    MainThread::Drain();
    return status;
  };
#if defined(__EMSCRIPTEN__)
  // The page calls the frames from here on; the run is never torn down, the page is.
  static_cast<void>(run.release());
  app.RunInBrowser(limits, [finish](int status) { emscripten_force_exit(finish(status)); });
  return 0;
#else
  return finish(app.Run(limits));
#endif
}
