#pragma once

// What every harness shares: a quiet log, a scratch folder for the readers that take a file rather than a
// text, and a check that turns a broken promise of the reader into a crash, so that libFuzzer keeps the
// input that broke it.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/core/Log.h"

namespace fuzz {

// The input as text; the readers take whatever bytes a damaged or hostile file holds.
inline std::string Text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Only errors reach standard error; the runs under ctest close it as well (-close_fd_mask=2), since every
// rejected input logs a line. The thread is bound as the main one because no Application may do it: lines
// would otherwise count as another thread's and pile up in a queue for a frame that never comes.
inline void QuietLog() {
  platform::Log::BindMainThread();
  platform::Log::SetEchoToStderr(false);
}

// A folder of this process's own, in memory where the system offers it (every input is written there),
// removed at exit.
inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::error_code ec;
    const std::filesystem::path memory = "/dev/shm";
    const auto base = std::filesystem::is_directory(memory, ec) && ::access(memory.c_str(), W_OK) == 0
                          ? memory
                          : std::filesystem::temp_directory_path();
    auto path = base / ("slowstrike-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return path;
  }();
  return folder;
}

// Writes the input to `name` in the scratch folder and returns its path.
inline std::filesystem::path WriteScratch(std::string_view name, const std::uint8_t* data, std::size_t size) {
  const auto file = ScratchFolder() / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return file;
}

// A promise of the reader that the input broke: named on standard error, then a crash for libFuzzer.
inline void Expect(bool kept, std::string_view promise) {
  if (kept) return;
  std::fprintf(stderr, "fuzz: broken: %.*s\n", static_cast<int>(promise.size()), promise.data());
  std::abort();
}

}  // namespace fuzz
