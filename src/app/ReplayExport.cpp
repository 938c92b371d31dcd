/*
 * Turns one loop of a level's replay into an MP4 clip. An end-of-frame system waits until a level
 * replays, fixes the frame delta at a thirtieth of a second and feeds the rendered frames to the
 * video writer until the replay starts over; it then quits with 0, or with 1 and a reason when
 * something fails. The save hook takes another way to the same end: it starts this program again,
 * headless and under a shell, with arguments that make the new process export the saved file,
 * while a detached thread waits for the result and logs it.
 */
#include "app/ReplayExport.h"

#if defined(__EMSCRIPTEN__)

#include "platform/core/Application.h"

// The browser has neither FFmpeg nor processes: it exports no clips. A saved replay file is kept all the
// same.
void InstallReplayExporter(platform::Application& app, std::filesystem::path) {
  app.Quit(1, "--export-replay: clips cannot be exported in the browser");
}

void InstallClipOnSave(const AppOptions&) {}

#else

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#include "app/AppOptions.h"
#include "flow/GameManager.h"
#include "level/LevelReplay.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"
#include "platform/video/Mp4Writer.h"
#include "presentation/LevelRecorder.h"

namespace {

constexpr int kClipFps = 30;
constexpr float kClipFrameDelta = 1.f / kClipFps;

// Frames of one loop at the clip's pace: the replay advances by the frame delta times the recorded time
// scale (never below the level's replay minimum), as the recorder plays it.
std::int64_t FramesPerLoop(const LevelRecorder& recorder, float minTimeScale) {
  // Plays the recording's clock forward without touching the recorder. A second recorded at a time
  // scale of 0.5 takes about 60 clip frames instead of 30.
  const std::vector<float>& times = recorder.times();
  const std::vector<float>& scales = recorder.timeScales();
  if (times.size() < 2 || times.back() <= 0.f) return 1;
  float time = 0.f;
  float scale = 1.f;
  std::int32_t index = 0;
  std::int64_t frames = 0;
  const auto last = static_cast<std::int32_t>(times.size()) - 1;
  // The cap ends the loop when the scale and its minimum are both zero, since time would then
  // stand still.
  while (time < times.back() && frames < 10'000'000) {
    time += kClipFrameDelta * scale;
    ++frames;
    index = recorder.GetTimeIndex(time, index);
    if (index < last) {
      const auto i = static_cast<std::size_t>(index);
      // Blends the scale between the two recorded frames around `time`. With times 1.0 and 1.2 and
      // scales 1 and 0.2, a time of 1.05 gives a = 0.25 and a scale of 0.8.
      const float a = std::clamp((time - times[i]) / (times[i + 1] - times[i]), 0.f, 1.f);
      scale = scales[i] + (scales[i + 1] - scales[i]) * a;
    } else {
      scale = scales.back();
    }
    scale = std::max(scale, minTimeScale);
  }
  return frames;
}

// The format must take exactly one double; text beyond 63 characters is cut off.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Goes through three states: waiting while `_level` is null, recording while it is set, and
// finished once `_done` is true.
class ReplayExporter final : public platform::EngineSystem {
 public:
  explicit ReplayExporter(std::filesystem::path file) : _file(std::move(file)) {}

  void OnEndOfFrame() override {
    // Frames that still end after Finish or Fail must not reach the writer or ask to quit again.
    if (_done) return;
    GameManager* game = GameManager::instance.get();
    if (!game) return;
    const std::shared_ptr<LevelData>& level = game->data().level;
    // This has to come before the next check, which would take a level that has gone away for one
    // that has not begun its replay and wait without end.
    if (_level && level != _level) return Fail("the level ended before one loop of its replay was exported");
    if (!level || !level->replay) return;
    LevelRecorder* recorder = level->levelRecorder.get();
    if (!recorder || recorder->times().size() < 2) return Fail("the level has no recording to export");
    auto* render = platform::Application::instance()->GetSystem<platform::RenderSystem>();
    if (!render) return Fail("nothing is rendered (a headless run needs --render)");

    // The first replay frame sets the pace and the starting point, then falls through and is
    // itself written to the clip.
    if (!_level) {
      _level = level;
      // From here on every frame is one frame of the clip.
      platform::Application::instance()->SetFixedFrameDelta(kClipFrameDelta);
      _total = FramesPerLoop(*recorder, level->replayMinTimeScale);
      _started = std::chrono::steady_clock::now();
    } else if (recorder->normalizedTime() < _lastNormalizedTime) {
      return Finish();  // the replay started over: one loop is in the clip
    }
    _lastNormalizedTime = recorder->normalizedTime();

    std::shared_ptr<platform::Texture> image = render->ReadPixels();
    if (!image) return;
    std::string error;
    // The clip takes its size from the first image, so the file is opened only now; a count of
    // zero frames means that this has not happened yet.
    if (!_writer.framesWritten() && !_writer.Open(_file, image->width(), image->height(), kClipFps, error)) {
      return Fail(error);
    }
    if (!_writer.WriteFrame(image->pixels(), true, error)) return Fail(error);
    const std::int64_t frames = _writer.framesWritten();
    // Reports once per second of clip, at frames 30, 60, 90 and so on. The total is computed
    // ahead, so it is raised to the current count if the clip runs longer than expected.
    if (frames % kClipFps == 0)
      platform::Log::Info("slowstrike: exporting the replay: frame " + std::to_string(frames) + " of " +
                          std::to_string(std::max(_total, frames)));
  }

 private:
  // Closing the writer can still fail, and the run then ends through Fail with code 1 instead of
  // reporting a clip.
  void Finish() {
    _done = true;
    std::string error;
    const std::int64_t frames = _writer.framesWritten();
    if (!_writer.Finish(error)) return Fail(error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count();
    // With an error code the size query does not throw; a size that cannot be read is logged as 0
    // bytes.
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(_file, ec);
    platform::Log::Info("slowstrike: replay exported to " + _file.string() + " (" + std::to_string(frames) +
                        " frames, " + Format("%.2f s at 30 fps, ", static_cast<double>(frames) / kClipFps) +
                        std::to_string(ec ? 0 : bytes) + " bytes, " + _writer.encoderName() + ", " +
                        Format("%.1f frames per second exported)", static_cast<double>(frames) / seconds));
    platform::Application::instance()->Quit(0);
  }

  void Fail(const std::string& reason) {
    _done = true;
    platform::Application::instance()->Quit(1,
                                            "cannot export the replay to " + _file.string() + ": " + reason);
  }

  std::filesystem::path _file;
  platform::Mp4Writer _writer;
  // Owning the level keeps its address from being reused, so comparing pointers reliably tells a
  // new level from this one.
  std::shared_ptr<LevelData> _level;
  float _lastNormalizedTime = 0.f;
  // Serves the progress message only; the end of the clip is decided by the recorder's normalized
  // time.
  std::int64_t _total = 0;
  std::chrono::steady_clock::time_point _started;
  bool _done = false;
};

// Exports a clip of a saved replay file in a process of its own, so the game goes on while it renders. The
// exporter gets a data folder of its own (it must not write over the game's preferences), which the shell
// around it removes when it ends, also when the game has ended first.
void ExportClipInBackground(const std::filesystem::path& replay, const std::string& screen) {
  std::filesystem::path clip = replay;
  clip.replace_extension(".mp4");
  std::error_code ec;
  // On Linux this link names the running binary whatever the working directory or the way it was
  // started.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    platform::Log::Error("[ReplayExport] cannot find the program to export " + clip.string());
    return;
  }
  // The process id keeps two running games apart, and the replay's name keeps apart the exports of
  // different replays from one game.
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() /
      ("slowstrike-clip-" + std::to_string(getpid()) + "-" + replay.stem().string());
  // The shell receives the data folder as $1 and shifts it away, so "$@" is the program with its
  // arguments, each still one word even when a path has spaces. The exit status is kept in s
  // because rm would replace it, and is then handed on to the waiting thread.
  std::vector<std::string> args{"/bin/sh",
                                "-c",
                                "d=$1; shift; \"$@\"; s=$?; rm -rf -- \"$d\"; exit $s",
                                "sh",
                                data.string(),
                                program.string(),
                                "--headless",
                                "--offline",
                                "--ad-fill",
                                "0",
                                "--screen",
                                screen,
                                "--data-dir",
                                data.string(),
                                "--replay",
                                replay.string(),
                                "--export-replay",
                                clip.string()};
  std::vector<char*> argv;
  // These pointers lead into the strings of `args`, which must stay unchanged until the process
  // has been started. The list has to end with a null pointer.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  // The export's standard output and error go to /dev/null, so its messages do not mix with those
  // of the game.
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  // posix_spawn returns an error number rather than setting errno; on failure there is no child to
  // wait for.
  if (started != 0) {
    platform::Log::Error("[ReplayExport] cannot start the export of " + clip.string());
    return;
  }
  platform::Log::Info("[ReplayExport] exporting the clip " + clip.string());
  // Waiting blocks until the export ends, so it gets a thread of its own, which also lets the
  // system release the finished child. The thread outlives this function and therefore holds
  // copies of the process id and the path.
  std::thread([pid, clip] {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
      platform::Log::Info("[ReplayExport] the clip is saved to " + clip.string());
    else
      platform::Log::Error("[ReplayExport] the clip " + clip.string() + " could not be exported");
  }).detach();
}

}  // namespace

// Builds the screen argument once, for example "1080x1920@420". The callback keeps it as its own
// string, because it runs long after the local buffer is gone.
void InstallClipOnSave(const AppOptions& options) {
  char screen[64];
  std::snprintf(screen, sizeof screen, "%dx%d@%g", options.screenWidth, options.screenHeight,
                static_cast<double>(options.screenDpi));
  LevelReplay::OnSaved([screen = std::string(screen)](const std::filesystem::path& replay) {
    ExportClipInBackground(replay, screen);
  });
}

void InstallReplayExporter(platform::Application& app, std::filesystem::path file) {
  app.AddSystem<ReplayExporter>(std::move(file));
}

#endif
