#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Application.h"
#include "platform/core/Log.h"

namespace test {

// Collects log lines for assertions.
class LogCapture {
 public:
  struct Line {
    std::string message;
    std::string stackTrace;
    platform::LogType type;
  };
  LogCapture() {
    _id = platform::Log::AddListener([this](const std::string& m, const std::string& s, platform::LogType t) {
      lines.push_back({m, s, t});
    });
  }
  ~LogCapture() { platform::Log::RemoveListener(_id); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool Contains(const std::string& text) const {
    for (const auto& l : lines) {
      if (l.message.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.message);
    return out;
  }

  std::vector<Line> lines;

 private:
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
