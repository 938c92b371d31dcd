#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/io/FileWriter.h"
#include "platform/io/PersistentData.h"
#include "platform/io/PreferenceStore.h"
#include "platform/sdk/LocalEventLog.h"

namespace sdktest {

// A scratch data folder for one test: the persistent data path and the preference store point into it.
class DataFolder {
 public:
  DataFolder() {
    std::random_device rd;
    _path = std::filesystem::temp_directory_path() /
            ("slowstrike-sdk-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(_path);
    platform::PersistentData::SetPath(_path);
    platform::PreferenceStore::Reload();
  }
  ~DataFolder() {
    platform::FileWriter::Flush();
    platform::PreferenceStore::Reload();
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  const std::filesystem::path& path() const { return _path; }
  // Both wait for the writes queued on the file writer's thread (the game's saves) first.
  void Write(const std::string& relative, const std::string& text) const {
    platform::FileWriter::Flush();
    const auto file = _path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  std::string Read(const std::string& relative) const {
    platform::FileWriter::Flush();
    std::ifstream in(_path / relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Every line of the local event log written so far, parsed.
  std::vector<nlohmann::ordered_json> Events() const {
    platform::FileWriter::Flush();
    std::vector<nlohmann::ordered_json> out;
    std::istringstream lines(Read(platform::LocalEventLog::kRelativePath));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) out.push_back(nlohmann::ordered_json::parse(line));
    }
    return out;
  }
  // The names of the logged events of type "event", in order.
  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    for (const auto& e : Events()) {
      if (e["type"] == "event") names.push_back(e["name"].get<std::string>());
    }
    return names;
  }

 private:
  std::filesystem::path _path;
};

// Log lines seen while it lives; keeps standard error quiet.
class LogLines {
 public:
  struct Line {
    std::string message;
    std::string stackTrace;
    platform::LogType type;
  };
  LogLines() {
    platform::Log::SetEchoToStderr(false);
    _id = platform::Log::AddListener([this](const std::string& m, const std::string& s, platform::LogType t) {
      lines.push_back({m, s, t});
    });
  }
  ~LogLines() {
    platform::Log::RemoveListener(_id);
    platform::Log::SetEchoToStderr(true);
  }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  bool Contains(const std::string& text) const { return Count(text) > 0; }
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& l : lines) n += l.message.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  int Count(platform::LogType type) const {
    int n = 0;
    for (const auto& l : lines) n += l.type == type ? 1 : 0;
    return n;
  }
  std::vector<Line> lines;

 private:
  int _id = 0;
};

}  // namespace sdktest
