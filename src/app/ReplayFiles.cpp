/*
 * Writes the replay of a level to a file and reads such files back. An end-of-frame system
 * captures the recording when a level starts to replay, encodes it, writes it, then decodes the
 * bytes again to log how far they stray from the original; any failure on the way quits the run
 * with 1. Loading goes the other way, from checks on the file to a decoded recording, and reports
 * failures as text to the caller.
 */
#include "app/ReplayFiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "flow/GameManager.h"
#include "level/LevelReplay.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/io/PersistentData.h"
#include "presentation/ReplayFile.h"

namespace {

// Far beyond any recording (an hour of a level is about 50 MB): anything larger is not read into memory.
constexpr std::uintmax_t kMaxReplayBytes = 512u << 20;

// Always passes two values; a format with one placeholder ignores the second.
std::string Format(const char* format, double a, double b) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

class ReplaySaver final : public platform::EngineSystem {
 public:
  explicit ReplaySaver(std::filesystem::path file) : _file(std::move(file)) {}

  void OnEndOfFrame() override {
    GameManager* game = GameManager::instance.get();
    if (!game) return;
    const std::shared_ptr<LevelData>& level = game->data().level;
    if (!level || !level->replay || level == _saved) return;
    // Marked before the work starts, so each level gets one attempt and not one per frame. Holding
    // the pointer also keeps a later level from having the same address.
    _saved = level;
    ReplayRecording recording;
    std::string error;
    if (!LevelReplay::Capture(game->data(), recording, error)) return Fail(error);
    std::string bytes;
    try {
      bytes = ReplayFile::Encode(recording);
      // Encoding and writing report failure by exceptions, the other steps through `error`; both
      // end in Fail.
      platform::AtomicFile::Write(_file, bytes);
    } catch (const std::exception& e) {
      return Fail(e.what());
    }
    // Read back at once: what the file will play, measured against what was recorded.
    const auto stored = ReplayFile::Decode(bytes, error);
    if (!stored) return Fail("the written file does not read back: " + error);
    const ReplayError worst = ReplayFile::Compare(recording, *stored);
    platform::Log::Info(
        "slowstrike: replay of \"" + recording.levelName + "\" saved to " + _file.string() + " (" +
        std::to_string(bytes.size()) + " bytes, " + std::to_string(recording.times.size()) + " frames, " +
        std::to_string(recording.tracks.size()) + " transforms, " +
        Format("%.2f bytes per transform per frame",
               ReplayFile::BytesPerTransformFrame(recording, bytes.size()), 0) +
        Format("; largest error %.3f mm, %.4f degrees)", worst.position * 1000.0, worst.angle));
  }

 private:
  void Fail(const std::string& reason) {
    platform::Application::instance()->Quit(1, "cannot save the replay to " + _file.string() + ": " + reason);
  }

  std::filesystem::path _file;
  std::shared_ptr<LevelData> _saved;
};

}  // namespace

// "win.bin" becomes "Replays/win.bin" in the data folder, while "./win.bin" has a parent path and
// stays relative to the working directory.
std::filesystem::path ReplayFilePath(const std::string& file) {
  const std::filesystem::path path(file);
  if (path.has_parent_path()) return path;
  return platform::PersistentData::path() / "Replays" / path;
}

void InstallReplaySaver(platform::Application& app, std::filesystem::path file) {
  app.AddSystem<ReplaySaver>(std::move(file));
}

std::shared_ptr<const ReplayRecording> LoadReplayFile(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // The second query clears `ec` when it succeeds, so an empty code here means that the path
  // exists but is something other than a regular file.
  if (ec || !std::filesystem::is_regular_file(file, ec)) {
    error = "cannot read it (" + (ec ? ec.message() : std::string("not a file")) + ")";
    return nullptr;
  }
  // Checked before the file is opened; exactly 512 MiB still passes.
  if (size > kMaxReplayBytes) {
    error = "too large to be a replay (" + std::to_string(size) + " bytes)";
    return nullptr;
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that did not open leaves the stream failed without reaching its end. An empty file gets
  // past this and is left to the decoder.
  if (!in && !in.eof()) {
    error = "cannot read it";
    return nullptr;
  }
  auto recording = ReplayFile::Decode(bytes, error);
  if (!recording) return nullptr;
  return std::make_shared<const ReplayRecording>(std::move(*recording));
}
