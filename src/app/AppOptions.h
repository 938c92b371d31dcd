#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Everything the command line can set. Parsed once in main and handed to every module's installer.
struct AppOptions {
  std::string scene = "Scenes/Boot";  // the template the game starts from (demos name their own)
  bool headless = false;
  bool render = false;  // headless runs render offscreen only when asked
  std::optional<std::int64_t> frames;
  std::optional<double> seconds;
  std::optional<float> fixedDt;
  std::string autoplay;                // empty: off; otherwise the bot's mode ("win", "idle", "block")
  std::optional<std::int32_t> levels;  // stop after this many finished level attempts
  std::string screenshotFile;
  std::int64_t screenshotFrame = -1;
  std::string dataDir;
  std::int32_t screenWidth = 1080;
  std::int32_t screenHeight = 2340;
  float screenDpi = 400.f;
  std::optional<std::uint32_t> seed;
  bool dev = false;
  std::string logFile;
  // Replay files: a name without a folder is taken in the data folder's "Replays/" folder.
  std::string saveReplay;    // every won level's replay is written here (the last one stays)
  std::string replay;        // plays this file's replay in place of the game
  std::string exportReplay;  // one loop of the replay (the file's, or the won level's) as an MP4 clip
  std::string playSound;     // a sound of the sound manager's folder to play once at start-up ("se_kick")

  // Desktop stand-ins for the phone services.
  std::string country;  // ISO code the ad network reports, e.g. "DE", "CN"
  bool consentApplies = false;
  bool offline = false;
  std::optional<float> adFill;  // 0..1
  std::string analyticsStatus;  // "available", another status name, or "error"
};
