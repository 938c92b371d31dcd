/*
 * Turns the progress record into JSON and back, and decides when it reaches the disk. Load takes
 * what FileIoUtil returns, or a default record when that is nothing, and runs it through OnLoad,
 * which settles the test group and writes the result straight back. Later changes go out through
 * Save, in the background.
 */
#include "core/UserData.h"

#include <algorithm>

#include "core/FileIoUtil.h"
#include "core/Saturating.h"
#include "platform/core/JsonNumber.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

namespace {

// An absent key counts as success and leaves `out` alone, so the caller's default stands. On
// failure `out` is untouched as well, and `error` names the key.
bool ReadInt(const nlohmann::ordered_json& json, const char* key, std::int32_t& out, std::string& error) {
  if (!json.contains(key)) return true;
  const auto& v = json[key];
  if (!v.is_number()) {
    error = std::string("member \"") + key + "\" is not an integer";
    return false;
  }
  const std::optional<std::int32_t> value = platform::JsonInteger<std::int32_t>(v);
  // Both counters only ever grow from 0; a negative one is damage, not progress.
  if (!value || *value < 0) {
    error = std::string("member \"") + key + "\" is not an integer from 0 to 2147483647";
    return false;
  }
  out = *value;
  return true;
}

}  // namespace

nlohmann::ordered_json UserData::ToJson() const {
  nlohmann::ordered_json json;
  json["level"] = level;
  json["totalLevel"] = totalLevel;
  json["drawLineVibration"] = drawLineVibration;
  json["test"] = test;
  return json;
}

std::optional<UserData> UserData::FromJson(const nlohmann::ordered_json& json, std::string& error) {
  if (!json.is_object()) {
    error = "the save data is not a JSON object";
    return std::nullopt;
  }
  UserData user;
  if (!ReadInt(json, "level", user.level, error) || !ReadInt(json, "totalLevel", user.totalLevel, error)) {
    return std::nullopt;
  }
  if (json.contains("drawLineVibration")) {
    if (!json["drawLineVibration"].is_boolean()) {
      error = "member \"drawLineVibration\" is not true or false";
      return std::nullopt;
    }
    user.drawLineVibration = json["drawLineVibration"].get<bool>();
  }
  if (json.contains("test")) {
    // A null reads as no group, so OnLoad draws one unless `tests` is empty.
    if (json["test"].is_null()) {
      user.test.clear();
    } else if (!json["test"].is_string()) {
      error = "member \"test\" is not a string";
      return std::nullopt;
    } else {
      user.test = json["test"].get<std::string>();
    }
  }
  return user;
}

UserData UserData::Load() {
  std::optional<UserData> loaded = FileIoUtil::Load<UserData>(_path);
  UserData user = loaded ? std::move(*loaded) : UserData();
  user.OnLoad();
  return user;
}

void UserData::OnLoad() {
  // A saved group still listed in `tests` is kept, so the player stays in it from start to start;
  // otherwise one is drawn at random. With an empty list `test` stays as it was.
  if (!tests.empty() && std::find(tests.begin(), tests.end(), test) == tests.end()) {
    test =
        tests[static_cast<std::size_t>(platform::Random::Range(0, static_cast<std::int32_t>(tests.size())))];
  }
  platform::Log::Info("[UserData.Load] Test: " + test);
  // Not saved but derived at every load; LevelManager::Initialize filters the level list by it.
  testWhite = test.find("TestWhite") != std::string::npos;
  // Written at once: a data folder that cannot take the save stops the start with the reason.
  FileIoUtil::Save(_path, *this);
}

void UserData::Save() const {
  FileIoUtil::SaveInBackground(_path, *this);
}

void UserData::Delete() const {
  FileIoUtil::Delete(_path);
}

void UserData::ClearLevel() {
  // At 2147483647 a counter stays put, which keeps it within the range ReadInt accepts at the next
  // load.
  level = SaturatingAdd(level, 1);
  totalLevel = SaturatingAdd(totalLevel, 1);
  Save();
}
