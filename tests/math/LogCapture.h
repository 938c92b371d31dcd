#pragma once

#include <string>
#include <vector>

#include "platform/core/Log.h"

// Collects the log lines written while it lives, and keeps them off standard error.
class LogCapture {
 public:
  struct Line {
    std::string message;
    platform::LogType type;
  };

  LogCapture() {
    platform::Log::SetEchoToStderr(false);
    _id = platform::Log::AddListener(
        [this](const std::string& message, const std::string&, platform::LogType type) {
          lines.push_back({message, type});
        });
  }
  ~LogCapture() {
    platform::Log::RemoveListener(_id);
    platform::Log::SetEchoToStderr(true);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> lines;

 private:
  int _id = 0;
};
