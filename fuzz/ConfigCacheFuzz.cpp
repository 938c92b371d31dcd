// The remote-configuration cache file, read by the analytics wrapper at its construction, then every value
// asked for as each type the game asks for. A number is either the one its digits spell or 0 for a value
// that spells none; the cache's own text reads back the same.

#include <charconv>
#include <cstdint>
#include <exception>
#include <string>

#include "FuzzSupport.h"
#include "services/FirebaseWrapper.h"

using Vorlan::ConfigData;
using Vorlan::FirebaseWrapper;

namespace {

bool Same(const ConfigData& a, const ConfigData& b) {
  if (a.overrideEnabled != b.overrideEnabled || a.items.size() != b.items.size()) return false;
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (a.items[i].key != b.items[i].key || a.items[i].stringValue != b.items[i].stringValue) return false;
  }
  return true;
}

// The whole number `text` spells in decimal digits, when it is one an int32 holds.
std::optional<std::int32_t> Spelled(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void AskEveryValue(const FirebaseWrapper& wrapper, const ConfigData& data) {
  for (const auto& item : data.items) {
    std::string text;
    if (!wrapper.GetConfig(item.key, text)) continue;  // a key the cache holds twice keeps its last value
    const std::int32_t number = wrapper.GetConfigInt(item.key, -1);
    const auto spelled = Spelled(text);
    fuzz::Expect(spelled ? number == *spelled : number == 0,
                 "a whole number is the one its digits spell, or 0");
    const float decimal = wrapper.GetConfigFloat(item.key, -1.f);
    fuzz::Expect(decimal >= 0.f, "a decimal is 0 or more");
    wrapper.GetConfigBool(item.key, false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = fuzz::WriteScratch(FirebaseWrapper::kCacheFileName, data, size);
  const FirebaseWrapper wrapper(nullptr, file.string());

  ConfigData cache;
  try {
    cache = FirebaseWrapper::FromJson(fuzz::Text(data, size));
  } catch (const std::exception&) {
    fuzz::Expect(!wrapper.RemoteConfigReady(),
                 "a cache that cannot be read leaves the configuration unready");
    return 0;
  }
  fuzz::Expect(wrapper.RemoteConfigReady(), "a readable cache makes the configuration ready");
  AskEveryValue(wrapper, cache);

  ConfigData reread;
  try {
    reread = FirebaseWrapper::FromJson(FirebaseWrapper::ToJson(cache));
  } catch (const std::exception& e) {
    fuzz::Expect(false, std::string("a written cache reads back: ") + e.what());
  }
  fuzz::Expect(Same(cache, reread), "a written cache reads back unchanged");
  return 0;
}
