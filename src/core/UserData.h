#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The player's saved progress. The first four fields are saved; the others take their defaults at every
// start.
struct UserData {
  static constexpr const char* _path = "SaveData/UserData/user_data.txt";

  std::int32_t level = 0;
  std::int32_t totalLevel = 0;
  bool drawLineVibration = false;
  std::string test;

  bool testReplay = true;
  bool testSlowMotionEnabled = true;
  bool testIkTrail = false;
  std::vector<std::string> tests{"Default"};
  bool testWhite = false;

  // Reads the save file (or starts a new record), completes it and writes it back.
  static UserData Load();
  // On the file writer's thread (saves come during play); a failure is logged.
  void Save() const;
  void Delete() const;
  void OnLoad();
  void StartLevel() const { Save(); }
  void FailLevel() const { Save(); }
  void RetryLevel() const { Save(); }
  void ClearLevel();

  // The save file's form: saved members only, in their order.
  nlohmann::ordered_json ToJson() const;
  // Members present in `json` overwrite the defaults; unknown members are ignored. A member of the wrong
  // type makes the whole file unreadable (error set, nothing returned).
  static std::optional<UserData> FromJson(const nlohmann::ordered_json& json, std::string& error);
};
