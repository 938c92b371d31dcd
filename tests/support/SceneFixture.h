#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Application.h"
#include "platform/core/Log.h"

namespace test {

// Collects the log lines written while it lives, and keeps standard error quiet meanwhile.
class LogCapture {
 public:
  struct Line {
    std::string message;
    std::string stackTrace;
    platform::LogType type;
  };
  LogCapture() {
    platform::Log::SetEchoToStderr(false);
    _id = platform::Log::AddListener([this](const std::string& m, const std::string& s, platform::LogType t) {
      lines.push_back({m, s, t});
      messages.push_back(m);
      if (t != platform::LogType::Log) errors.push_back(m);
    });
  }
  ~LogCapture() {
    platform::Log::RemoveListener(_id);
    platform::Log::SetEchoToStderr(true);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Whether any line (or any warning, error, assert or exception) contains `text`.
  bool Contains(const std::string& text) const { return AnyContains(messages, text); }
  bool HasError(const std::string& text) const { return AnyContains(errors, text); }
  const std::vector<std::string>& Messages() const { return messages; }
  void Clear() {
    lines.clear();
    messages.clear();
    errors.clear();
  }

  std::vector<Line> lines;
  std::vector<std::string> messages;
  std::vector<std::string> errors;  // warnings, errors, asserts, exceptions

 private:
  static bool AnyContains(const std::vector<std::string>& v, const std::string& text) {
    for (const auto& m : v) {
      if (m.find(text) != std::string::npos) return true;
    }
    return false;
  }
  int _id = 0;
};

// A fresh headless application with a fixed frame delta, so game and unscaled time are exact.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Log::SetEchoToStderr(false);
    app = std::make_unique<platform::Application>();
    app->SetFixedFrameDelta(frameDelta);
  }
  void TearDown() override {
    app.reset();
    platform::Log::SetEchoToStderr(true);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) app->Frame();
  }

  float frameDelta = 0.125f;
  std::unique_ptr<platform::Application> app;
};

// A scratch folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return _path; }
  void Write(const std::string& relative, const std::string& text) const;
  std::string Read(const std::string& relative) const;

 private:
  std::filesystem::path _path;
};

}  // namespace test
