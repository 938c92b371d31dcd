#pragma once

#include <string>
#include <vector>

#include "platform/core/Log.h"

// Records the messages logged while it lives (main-thread delivery) and keeps them off standard error.
class LogLines {
 public:
  LogLines() {
    platform::Log::SetEchoToStderr(false);
    _id = platform::Log::AddListener([this](const std::string& message, const std::string&,
                                            platform::LogType) { messages.push_back(message); });
  }
  ~LogLines() {
    platform::Log::RemoveListener(_id);
    platform::Log::SetEchoToStderr(true);
  }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  std::vector<std::string> messages;

 private:
  int _id = 0;
};
