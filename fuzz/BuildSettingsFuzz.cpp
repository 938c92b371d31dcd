// The build settings file (config/build_settings.json): ad keys, tokens and addresses. The reader never
// throws and keeps every string member as it stands, nothing else.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "platform/sdk/BuildSettings.h"

using platform::BuildSettings;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BuildSettings::Load(fuzz::WriteScratch("build_settings.json", data, size));
  const auto json = nlohmann::json::parse(fuzz::Text(data, size), nullptr, false);
  if (!json.is_object()) return 0;
  for (auto it = json.begin(); it != json.end(); ++it) {
    const auto value = BuildSettings::Get(it.key());
    if (it.value().is_string()) {
      fuzz::Expect(value == it.value().get<std::string>(), "every string member is kept as it stands");
      BuildSettings::Mask(*value);
    } else {
      fuzz::Expect(!value, "a member that is not a string is not kept");
    }
  }
  return 0;
}
