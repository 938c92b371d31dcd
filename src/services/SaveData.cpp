/*
 * Converts the service record to JSON text and back. ToJson writes all the members; FromJson
 * starts from a new record and lays over it the members it finds, so a name changed in one must be
 * changed in the other. Reading goes through two helpers: one for flags, strings and the list,
 * which throws on a wrong type, and one for numbers, which throws on a wrong type but answers a
 * value out of range with a warning and the default.
 */
#include "services/SaveData.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/core/FloatChars.h"
#include "platform/core/JsonNumber.h"
#include "platform/core/Log.h"
#include "services/NumberText.h"

namespace Vorlan::HyperCasual {

using Json = nlohmann::ordered_json;

SaveData::SaveData(float urpDpi) : urpDpi(urpDpi) {
  Verify(urpDpi);
}

// Zero marks a value as unset, so the exact comparison with 0.f is intended. Other values pass
// unchanged, which makes repeated calls harmless.
void SaveData::Verify(float defaultUrpDpi) {
  if (msaa == 0) msaa = 1;
  if (urpDpi == 0.f) urpDpi = defaultUrpDpi;
}

std::string SaveData::ToJson() const {
  Json json;
  // The ordered JSON type keeps insertion order, so the members appear in the text in the order of
  // these statements.
  json["totalPlayTime"] = totalPlayTime;
  json["vibrationEnabled"] = vibrationEnabled;
  json["soundEnabled"] = soundEnabled;
  json["testGroupAssigned"] = testGroupAssigned;
  json["reviewRequested"] = reviewRequested;
  json["testGroupValues"] = testGroupValues;
  // Written through its shortest text so the 32-bit value reads back exactly ("275.00003", not the
  // double's "275.0000305175781").
  double dpi = 0.0;
  const std::string dpiText = NumberText::Shortest(urpDpi);
  platform::FloatFromChars(dpiText.data(), dpiText.data() + dpiText.size(), dpi);
  json["urpDpi"] = dpi;
  json["msaa"] = msaa;
  json["interstitialCount"] = interstitialCount;
  json["rewardedCount"] = rewardedCount;
  json["bannerCount"] = bannerCount;
  json["firstOpenTime"] = firstOpenTime;
  return json.dump();
}

std::optional<SaveData> SaveData::FromJson(const std::string& text, float defaultUrpDpi) {
  // An empty optional means that no record was stored; text that is present but unusable throws
  // instead, so a caller can tell the two apart.
  if (text.empty()) return std::nullopt;
  Json json;
  try {
    json = Json::parse(text);
  } catch (const Json::parse_error& e) {
    throw std::runtime_error(std::string("the service record is not JSON: ") + e.what());
  }
  if (json.is_null()) return std::nullopt;
  if (!json.is_object()) throw std::runtime_error("the service record is not a JSON object");

  SaveData data(defaultUrpDpi);
  // Reads a member that is not a number. Errors thrown inside the try are caught below and given
  // the member's name, as in "the service record's "soundEnabled" is not true or false".
  auto read = [&](const char* name, auto& member) {
    if (!json.contains(name)) return;
    try {
      using T = std::decay_t<decltype(member)>;
      const Json& value = json.at(name);
      if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) throw std::runtime_error("not true or false");
      } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) throw std::runtime_error("not a string");
      } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        // A null list counts as absent and leaves the default, an empty list.
        if (value.is_null()) return;
      }
      member = value.get<T>();
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("the service record's \"") + name + "\" is " + e.what());
    }
  };
  // A number outside what its field can mean costs that field alone: it takes the new record's value, and
  // the rest of the record (play time, groups, counts) is kept.
  auto readNumber = [&](const char* name, auto& member, auto inRange, const char* range) {
    if (!json.contains(name)) return;
    using T = std::decay_t<decltype(member)>;
    const Json& value = json.at(name);
    std::optional<T> number;
    if constexpr (std::is_same_v<T, std::int32_t>) {
      // A number written with a fraction part, even 2.0, is not an integer to the JSON library and
      // throws here.
      if (!value.is_number_integer()) {
        throw std::runtime_error(std::string("the service record's \"") + name + "\" is not a whole number");
      }
      number = platform::JsonInteger<std::int32_t>(value);
    } else {
      if (!value.is_number()) {
        throw std::runtime_error(std::string("the service record's \"") + name + "\" is not a number");
      }
      if constexpr (std::is_same_v<T, float>) {
        number = platform::JsonFloat(value);
      } else {
        number = value.get<T>();
      }
    }
    // An empty number and one out of range both fall through to the warning. An "msaa" of 3 is
    // logged, and the field stays 1.
    if (number && inRange(*number)) {
      member = *number;
      return;
    }
    // The member has not been touched yet, so it still holds the new record's value, and that is
    // the default the message prints.
    platform::Log::Warning(std::string("SystemService: the service record's \"") + name + "\" is " +
                           value.dump() + ", not " + range + "; the default " + Json(member).dump() +
                           " is used");
  };
  auto notNegative = [](auto v) { return v >= 0; };
  readNumber("totalPlayTime", data.totalPlayTime, notNegative, "0 or more seconds");
  read("vibrationEnabled", data.vibrationEnabled);
  read("soundEnabled", data.soundEnabled);
  read("testGroupAssigned", data.testGroupAssigned);
  read("reviewRequested", data.reviewRequested);
  read("testGroupValues", data.testGroupValues);
  // 0 is the unset value that Verify repairs.
  readNumber("urpDpi", data.urpDpi, notNegative, "a density of 0 or more");
  // NextStep moves among 1, 2 and 4; it would neither double nor halve another value, such as 8. A
  // 0 is let through for Verify to turn into 1.
  readNumber(
      "msaa", data.msaa, [](std::int32_t v) { return v == 0 || v == 1 || v == 2 || v == 4; }, "0, 1, 2 or 4");
  readNumber("interstitialCount", data.interstitialCount, notNegative, "a count of 0 or more");
  readNumber("rewardedCount", data.rewardedCount, notNegative, "a count of 0 or more");
  readNumber("bannerCount", data.bannerCount, notNegative, "a count of 0 or more");
  read("firstOpenTime", data.firstOpenTime);
  // Verify has not run on the values read: a stored 0 for urpDpi or msaa is returned as 0 until
  // the caller runs it.
  return data;
}

}  // namespace Vorlan::HyperCasual
