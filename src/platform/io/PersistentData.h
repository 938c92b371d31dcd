#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The per-user writable folder that holds the player's data: `--data-dir`, else $XDG_DATA_HOME/slowstrike,
// else ~/.local/share/slowstrike. In the browser it is /data, which the page keeps in IndexedDB.
class PersistentData {
 public:
  // The browser's copy of the data folder lives in IndexedDB, and the page copies it there when asked: after
  // every write. A no-op on the desktop, where a write is on disk already.
  static void Persist();
  static void SetPath(std::filesystem::path path);
  static const std::filesystem::path& path();
  // `relative` uses "/" separators; anything that would leave the folder (absolute, "..") is refused with
  // std::invalid_argument, so no stored name can address files elsewhere.
  static std::filesystem::path Resolve(std::string_view relative);
};

// Writes that never leave a torn file: the text goes to a temporary file in the same folder, is flushed to
// disk, and replaces the target by rename. Throws std::system_error on failure (the old file stays).
class AtomicFile {
 public:
  static void Write(const std::filesystem::path& file, std::string_view content);
  // The whole file, or nothing when it does not exist. Throws std::system_error when it exists but cannot be
  // read.
  static std::optional<std::string> Read(const std::filesystem::path& file);

  // Keeps an unreadable `file` aside before anything replaces it: it becomes "<file>.bad", earlier copies
  // move on to "<file>.bad.1" up to "<file>.bad.<kBadCopies - 1>" and the oldest is dropped. `move` takes the
  // file away instead of copying it. Failures are ignored: keeping a copy must never stop the game.
  static constexpr int kBadCopies = 5;
  static void KeepBadCopy(const std::filesystem::path& file, bool move);

  // Removes the temporary files that interrupted writes left in `folder` and below. Only those untouched for
  // a minute go, so a second instance of the game cannot pull one from under a write in progress. Returns
  // how many were removed.
  static int RemoveStaleTemporaries(const std::filesystem::path& folder);
};

}  // namespace platform
