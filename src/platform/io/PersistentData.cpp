/*
 * Locates the data folder and reads and replaces files in a way that survives a crash midway.
 * AtomicFile::Write fills a temporary file beside the target, flushes it and renames it over the
 * target, so a reader finds either the old content or the new. A write that is cut short can leave
 * its temporary behind, which RemoveStaleTemporaries recognises by name and deletes.
 */
#include "platform/io/PersistentData.h"

#include <fcntl.h>
#include <unistd.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace platform {

namespace {

std::filesystem::path& Stored() {
  static std::filesystem::path path;
  return path;
}

std::filesystem::path DefaultPath() {
#if defined(__EMSCRIPTEN__)
  return "/data";  // mounted by the page (scripts/web/page/pre.js) before the program starts
#else
  // An empty variable counts as unset; otherwise the result would be a path relative to the
  // working directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "slowstrike";
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "slowstrike";
  }
  return std::filesystem::current_path() / "slowstrike-data";
#endif
}

// A temporary file is "." + the target's name + ".tmp" + a random number.
constexpr const char* kTempMark = ".tmp";

// Accepts ".save.tmp42" but not "save.tmp42" (no leading dot), ".save.tmp" (no number) or ".tmp42"
// (no target name). The last mark counts, so a target whose own name contains ".tmp" still works.
bool IsTemporary(const std::string& name) {
  const auto mark = name.rfind(kTempMark);
  if (name.empty() || name.front() != '.' || mark == std::string::npos || mark == 0) return false;
  const std::string number = name.substr(mark + std::string_view(kTempMark).size());
  return !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
}

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

void PersistentData::Persist() {
#if defined(__EMSCRIPTEN__)
  // Writes happen on worker threads too; the page's file system belongs to the main thread.
  MAIN_THREAD_ASYNC_EM_ASM({
    if (Module["slowstrikePersist"]) Module["slowstrikePersist"]();
  });
#endif
}

void PersistentData::SetPath(std::filesystem::path path) {
  Stored() = std::move(path);
}

// The default is worked out on first use and then kept, so later changes to the environment have
// no effect. Setting an empty path brings the default back on the next call.
const std::filesystem::path& PersistentData::path() {
  auto& p = Stored();
  if (p.empty()) p = DefaultPath();
  return p;
}

std::filesystem::path PersistentData::Resolve(std::string_view relative) {
  const std::filesystem::path rel(relative);
  // Joining an absolute path to the folder would discard the folder, so it is refused here.
  if (rel.is_absolute() || relative.empty()) {
    throw std::invalid_argument("not a path inside the data folder: \"" + std::string(relative) + "\"");
  }
  for (const auto& part : rel) {
    // Compares whole components: "a..b" passes, while "a/../b" is refused even though it would
    // stay inside.
    if (part == "..")
      throw std::invalid_argument("not a path inside the data folder: \"" + std::string(relative) + "\"");
  }
  return path() / rel;
}

void AtomicFile::Write(const std::filesystem::path& file, std::string_view content) {
  const auto dir = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  std::filesystem::create_directories(dir);
  static thread_local std::mt19937 rng{std::random_device{}()};
  // The temporary must sit in the target's own folder, because rename cannot cross file systems.
  const auto temp = dir / ("." + file.filename().string() + kTempMark + std::to_string(rng()));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) ThrowErrno("cannot create " + temp.string());
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    // write may take fewer bytes than asked: if 4096 of 10000 go through, the loop continues with
    // the remaining 5904.
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close and unlink may overwrite errno.
      const int err = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      throw std::system_error(err, std::generic_category(), "cannot write " + temp.string());
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // The content must reach the disk before the rename; otherwise a crash could leave the target's
  // name on an incomplete file.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw std::system_error(err, std::generic_category(), "cannot flush " + temp.string());
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw std::system_error(err, std::generic_category(), "cannot replace " + file.string());
  }
  // Make the rename itself durable.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  PersistentData::Persist();
}

std::optional<std::string> AtomicFile::Read(const std::filesystem::path& file) {
  std::error_code ec;
  // A missing file gives no value, whereas an existing empty file gives an empty string. A failed
  // existence check also counts as missing.
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw std::system_error(errno ? errno : EIO, std::generic_category(), "cannot read " + file.string());
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::system_error(EIO, std::generic_category(), "cannot read " + file.string());
  return text.str();
}

void AtomicFile::KeepBadCopy(const std::filesystem::path& file, bool move) {
  auto copy = [&file](int n) {
    std::string name = file.string() + ".bad";
    if (n > 0) {
      name += '.';
      name += std::to_string(n);
    }
    return std::filesystem::path(name);
  };
  std::error_code ec;
  std::filesystem::remove(copy(kBadCopies - 1), ec);
  // Shifts from the oldest copy down so that no rename overwrites a copy still needed. With three
  // copies, ".bad.2" is removed, ".bad.1" becomes ".bad.2" and ".bad" becomes ".bad.1". Errors are
  // ignored, since gaps in the series are normal.
  for (int n = kBadCopies - 2; n >= 0; --n) std::filesystem::rename(copy(n), copy(n + 1), ec);
  if (move) {
    std::filesystem::rename(file, copy(0), ec);
  } else {
    std::filesystem::copy_file(file, copy(0), std::filesystem::copy_options::overwrite_existing, ec);
  }
}

int AtomicFile::RemoveStaleTemporaries(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  // A younger temporary may belong to a write still in progress.
  const auto cutoff = fs::file_time_type::clock::now() - std::chrono::minutes(1);
  std::vector<fs::path> stale;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec so that a file vanishing during the scan skips only that entry and does
    // not end the loop.
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc) || !IsTemporary(it->path().filename().string())) continue;
    const auto written = it->last_write_time(fileEc);
    if (!fileEc && written < cutoff) stale.push_back(it->path());
  }
  int removed = 0;
  // Deletion waits until the scan is over, so the folder is not changed under the iterator. Files
  // that could not be removed are not counted.
  for (const auto& file : stale) removed += fs::remove(file, ec) ? 1 : 0;
  return removed;
}

}  // namespace platform
