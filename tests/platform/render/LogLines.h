#pragma once

#include <string>
#include <vector>

#include "platform/core/Log.h"

// The log lines written while it lives; keeps expected errors off standard error.
class LogLines {
 public:
  LogLines() {
    platform::Log::SetEchoToStderr(false);
    _id = platform::Log::AddListener(
        [this](const std::string& message, const std::string&, platform::LogType type) {
          if (type != platform::LogType::Log) errors.push_back(message);
        });
  }
  ~LogLines() {
    platform::Log::RemoveListener(_id);
    platform::Log::SetEchoToStderr(true);
  }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  bool Has(const std::string& part) const {
    for (const auto& e : errors) {
      if (e.find(part) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> errors;  // warnings, errors, asserts, exceptions

 private:
  int _id = 0;
};
