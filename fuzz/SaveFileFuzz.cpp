// The player's save file (SaveData/UserData/user_data.txt), read the way the loader reads it: JSON text, then
// the record. An accepted record holds counters of 0 or more and reads back the same from what it writes.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "core/UserData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nlohmann::ordered_json json;
  try {
    json = nlohmann::ordered_json::parse(fuzz::Text(data, size));
  } catch (const nlohmann::json::exception&) {
    return 0;  // not JSON, or a number beyond a double: the loader keeps such a file aside
  }
  std::string error;
  const std::optional<UserData> user = UserData::FromJson(json, error);
  if (!user) {
    fuzz::Expect(!error.empty(), "a refused save file names its fault");
    return 0;
  }
  fuzz::Expect(user->level >= 0 && user->totalLevel >= 0, "stored counters are 0 or more");

  std::string again;
  const auto reread = UserData::FromJson(nlohmann::ordered_json::parse(user->ToJson().dump()), again);
  fuzz::Expect(reread.has_value(), "a saved record reads back");
  fuzz::Expect(reread->level == user->level && reread->totalLevel == user->totalLevel &&
                   reread->drawLineVibration == user->drawLineVibration && reread->test == user->test,
               "a saved record reads back unchanged");
  return 0;
}
