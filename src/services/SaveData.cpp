#include "services/SaveData.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/core/JsonNumber.h"
#include "services/NumberText.h"

namespace Vorlan::HyperCasual {

using Json = nlohmann::ordered_json;

SaveData::SaveData(float urpDpi) : urpDpi(urpDpi) {
  Verify(urpDpi);
}

void SaveData::Verify(float defaultUrpDpi) {
  if (msaa == 0) msaa = 1;
  if (urpDpi == 0.f) urpDpi = defaultUrpDpi;
}

std::string SaveData::ToJson() const {
  Json json;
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
  std::from_chars(dpiText.data(), dpiText.data() + dpiText.size(), dpi);
  json["urpDpi"] = dpi;
  json["msaa"] = msaa;
  json["interstitialCount"] = interstitialCount;
  json["rewardedCount"] = rewardedCount;
  json["bannerCount"] = bannerCount;
  json["firstOpenTime"] = firstOpenTime;
  return json.dump();
}

std::optional<SaveData> SaveData::FromJson(const std::string& text, float defaultUrpDpi) {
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
        if (value.is_null()) return;
      } else if constexpr (std::is_same_v<T, std::int32_t>) {
        if (!value.is_number_integer()) throw std::runtime_error("not a whole number");
        const std::optional<std::int32_t> whole = platform::JsonInteger<std::int32_t>(value);
        if (!whole) throw std::runtime_error("out of range");
        member = *whole;
        return;
      } else if constexpr (std::is_same_v<T, float>) {
        const std::optional<float> number = platform::JsonFloat(value);
        if (!number) throw std::runtime_error("not a number in range");
        member = *number;
        return;
      } else {
        if (!value.is_number()) throw std::runtime_error("not a number");
      }
      member = value.get<T>();
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("the service record's \"") + name + "\" is " + e.what());
    }
  };
  read("totalPlayTime", data.totalPlayTime);
  read("vibrationEnabled", data.vibrationEnabled);
  read("soundEnabled", data.soundEnabled);
  read("testGroupAssigned", data.testGroupAssigned);
  read("reviewRequested", data.reviewRequested);
  read("testGroupValues", data.testGroupValues);
  read("urpDpi", data.urpDpi);
  read("msaa", data.msaa);
  read("interstitialCount", data.interstitialCount);
  read("rewardedCount", data.rewardedCount);
  read("bannerCount", data.bannerCount);
  read("firstOpenTime", data.firstOpenTime);
  return data;
}

}  // namespace Vorlan::HyperCasual
