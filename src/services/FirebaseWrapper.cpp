/*
 * Queues analytics events until they may be sent, and serves configuration values from a JSON
 * cache file. The constructor loads the cache; Initialize then starts the SDK's dependency check,
 * whose continuation marks analytics ready. Events leave in the order they were added, but only
 * once analytics is ready and user properties have been set, so each step that could open the way
 * calls TrySendFirebase. Configuration lives in a map plus a list of keys in order; loading and
 * SetConfig change both together, and SaveCache writes them back.
 */
#include "services/FirebaseWrapper.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/io/FileWriter.h"
#include "platform/io/PersistentData.h"
#include "platform/sdk/Sdk.h"
#include "services/NumberText.h"

namespace Vorlan {

using platform::Log;
using Json = nlohmann::ordered_json;

void FileWriter::SaveAsync(const std::string& path, const std::string& text, OnComplete onComplete) {
  // std::string holds UTF-8 already; the writer keeps the order of requests and writes each file whole.
  platform::FileWriter::Write(path, text, [onComplete = std::move(onComplete)](const std::string& error) {
    if (!onComplete) return;
    // The platform writer reports success as an empty text; callers of SaveAsync get no value
    // instead.
    if (error.empty()) {
      onComplete(std::nullopt);
    } else {
      onComplete(error);
    }
  });
}

// --- Param
// ---------------------------------------------------------------------------------------------------

std::string Param::Cut(const std::string& text, std::size_t count) {
  std::size_t i = 0;
  std::size_t characters = 0;
  while (i < text.size() && characters < count) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The top bits of the lead byte give the length of a UTF-8 character: 0xC3 >> 5 is 0x6, so two
    // bytes; 0xE2 >> 4 is 0xE, so three. A byte that fits no pattern counts as one character, so
    // the loop always advances.
    std::size_t length = lead < 0x80         ? 1
                         : lead >> 5 == 0x6  ? 2
                         : lead >> 4 == 0xE  ? 3
                         : lead >> 3 == 0x1E ? 4
                                             : 1;
    // A character broken off by the end of the text is taken as far as it goes, which keeps i
    // within the size.
    if (i + length > text.size()) length = text.size() - i;
    i += length;
    ++characters;
  }
  return text.substr(0, i);
}

void Param::SetString(std::optional<std::string> value) {
  valueType = ValueType::String;
  // No value becomes an empty string. The limit counts characters, not bytes: 99 characters of two
  // bytes each keep 198 bytes.
  stringValue = value ? Cut(*value, kMaxStringLength) : std::string();
}

Param::Param(Type type, std::int64_t value) : type(type), valueType(ValueType::Int), intValue(value) {}
Param::Param(Type type, double value) : type(type), valueType(ValueType::Float), floatValue(value) {}
Param::Param(Type type, std::optional<std::string> value) : type(type) {
  SetString(std::move(value));
}
Param::Param(Type type, const char* value) : type(type) {
  // Null is turned into no value here, because a std::string must not be built from a null
  // pointer.
  SetString(value ? std::optional<std::string>(value) : std::nullopt);
}
Param::Param(std::string customName, std::int64_t value)
    : type(Type::Custom), valueType(ValueType::Int), customName(std::move(customName)), intValue(value) {}
Param::Param(std::string customName, double value)
    : type(Type::Custom), valueType(ValueType::Float), customName(std::move(customName)), floatValue(value) {}
Param::Param(std::string customName, std::optional<std::string> value)
    : type(Type::Custom), customName(std::move(customName)) {
  SetString(std::move(value));
}
Param::Param(std::string customName, const char* value)
    : type(Type::Custom), customName(std::move(customName)) {
  SetString(value ? std::optional<std::string>(value) : std::nullopt);
}

// --- FirebaseWrapper
// ------------------------------------------------------------------------------------------

namespace {
std::string SecondsSinceStart() {
  return NumberText::Format(platform::Time::realtimeSinceStartup(), 3);
}
}  // namespace

FirebaseWrapper::FirebaseWrapper(std::shared_ptr<FileWriter> fileWriter,
                                 std::optional<std::string> remoteConfigCachePath)
    : _fileWriter(std::move(fileWriter)) {
  // A missing path and an empty one both select the default cache file.
  _remoteConfigCachePath = remoteConfigCachePath && !remoteConfigCachePath->empty() ? *remoteConfigCachePath
                                                                                    : MakeDefaultCachePath();
  _analyticsInitializing = true;
  _remoteConfigInitializing = true;
  Log::Info("FirebaseManager() time=" + SecondsSinceStart());
  // A readable cache makes the configuration ready at once, before Initialize. Otherwise it stays
  // in the initializing state set above.
  if (LoadCache()) {
    _remoteConfigInitializing = false;
    _remoteConfigReady = true;
  }
}

FirebaseWrapper::~FirebaseWrapper() {
  *_alive = false;
}

std::string FirebaseWrapper::ToJson(const ConfigData& data) {
  Json json;
  // The ordered JSON type writes the fields in the order they are added here.
  json["overrideEnabled"] = data.overrideEnabled;
  json["items"] = Json::array();
  for (const auto& item : data.items)
    json["items"].push_back({{"key", item.key}, {"stringValue", item.stringValue}});
  return json.dump(4);
}

// Absent fields keep their defaults, and a null "items", "key" or "stringValue" counts as absent.
// A value of the wrong type throws, so the caller gets a complete record or an exception.
ConfigData FirebaseWrapper::FromJson(const std::string& text) {
  const Json json = Json::parse(text);  // throws on malformed text
  if (!json.is_object()) throw std::runtime_error("the cache is not a JSON object");
  ConfigData data;
  if (json.contains("overrideEnabled")) data.overrideEnabled = json.at("overrideEnabled").get<bool>();
  if (json.contains("items") && !json.at("items").is_null()) {
    for (const auto& item : json.at("items")) {
      if (!item.is_object()) throw std::runtime_error("a cache item is not an object");
      ConfigDataItem entry;
      if (item.contains("key") && !item.at("key").is_null()) entry.key = item.at("key").get<std::string>();
      if (item.contains("stringValue") && !item.at("stringValue").is_null()) {
        entry.stringValue = item.at("stringValue").get<std::string>();
      }
      data.items.push_back(std::move(entry));
    }
  }
  return data;
}

bool FirebaseWrapper::LoadCache() {
  // The file is read into a local record first, so a missing or malformed one returns false and
  // leaves the store untouched.
  ConfigData data;
  try {
    const auto text = platform::AtomicFile::Read(_remoteConfigCachePath);
    if (!text) {
      Log::Warning("Could not find file \"" + _remoteConfigCachePath + "\".");
      return false;
    }
    data = FromJson(*text);
  } catch (const std::exception& e) {
    Log::Error(std::string("FirebaseManager: cannot read the remote-config cache: ") + e.what());
    return false;
  }
  _config.clear();
  _configOrder.clear();
  for (auto& item : data.items) {
    // A repeated key keeps its first place in the order but takes its last value: a=1, b=2, a=3 is
    // stored as a=3, b=2.
    if (_config.count(item.key)) {
      Log::Warning("FirebaseManager: the remote-config cache holds \"" + item.key +
                   "\" twice; the last is kept");
    } else {
      _configOrder.push_back(item.key);
    }
    _config[item.key] = item;
  }
  std::string dump = "[Fireabse.RemoteConfig]\n";
  for (const auto& key : _configOrder) {
    const std::string& value = _config[key].stringValue;
    const std::string shown = Param::Cut(value, 32);
    // Cut returns fewer bytes only when it dropped something, so comparing the sizes tells whether
    // the dots are needed.
    dump += "\t" + key + " = " + shown + (shown.size() < value.size() ? "...\n" : "\n");
  }
  Log::Info(dump);
  return true;
}

void FirebaseWrapper::Initialize(bool fetchForced, bool isInChina) {
  _fetchForced = fetchForced;
  if (isInChina) {
    Log::Info("FirebaseManager() IsInChina() == true. skip all.");
    _remoteConfigReady = true;
    // With analytics neither initializing nor ready, AddEvent drops events, including the AppOpen
    // below, unless StartAnalytics has been called.
    _analyticsInitializing = false;
    _remoteConfigInitializing = false;
  } else {
    try {
      // The continuation holds only a weak pointer to the flag. Once the wrapper is destroyed the
      // lock fails or the flag reads false, and it returns before touching this.
      std::weak_ptr<bool> alive = _alive;
      platform::Sdk::analytics().CheckAndFixDependenciesAsync(
          [this, alive](platform::DependencyStatus status) {
            const auto token = alive.lock();
            if (!token || !*token) return;
            OnDependencies(static_cast<int>(status), platform::ToString(status));
          });
    } catch (const std::exception& e) {
      Log::Error(std::string("FirebaseManager: the dependency check could not be started: ") + e.what());
      // When the check cannot start, the configuration counts as ready with whatever the store
      // holds, so nobody waits for an answer that will not come.
      _remoteConfigReady = true;
      _analyticsInitializing = false;
      _remoteConfigInitializing = false;
    }
  }
  // Time since start-up in whole milliseconds, rounded: 1.2346 s is sent as 1235.
  const auto millis =
      static_cast<std::int64_t>(std::llround(platform::Time::realtimeSinceStartup() * 1000.0));
  AddEvent(EventType::AppOpen, {Param("arg", millis)});
}

void FirebaseWrapper::OnDependencies(int status, const std::string& statusName) {
  try {
    Log::Info("FirebaseApp.CheckAndFixDependenciesAsync End: time=" + SecondsSinceStart() +
              " Status=" + statusName);
    _analyticsInitializing = false;
    if (status == static_cast<int>(platform::DependencyStatus::Available)) {
      // Must be set before TrySendFirebase, which returns at once without it. Events queued during
      // the check go out here if the user properties are already known.
      _analyticsReady = true;
      TrySendFirebase();
      _remoteConfigInitializing = false;
    } else {
      // Analytics is now neither initializing nor ready, so new events are dropped until
      // StartAnalytics is called.
      Log::Error("Firebase Dependencies error: " + statusName);
    }
  } catch (const std::exception& e) {
    Log::Error(std::string("FirebaseManager: ") + e.what());
    _analyticsInitializing = false;
    _remoteConfigInitializing = false;
  }
}

void FirebaseWrapper::AddEvent(EventType eventType, std::vector<Param> parameters) {
  // Events are taken while the dependency check is pending or once analytics is ready; in any
  // other state they are dropped, not queued.
  if (!_analyticsInitializing && !_analyticsReady) return;
  _eventQueue.emplace_back(eventType, std::move(parameters));
  TrySendFirebase();
}

void FirebaseWrapper::AddEvent(const std::string& customEventName, std::vector<Param> parameters) {
  if (!_analyticsInitializing && !_analyticsReady) return;
  _eventQueue.emplace_back(customEventName, std::move(parameters));
  TrySendFirebase();
}

void FirebaseWrapper::AddErrorEvent(const std::string& message) {
  AddEvent("vo_error", {Param("arg", message)});
}

void FirebaseWrapper::SetUserProperty(std::vector<std::pair<std::string, std::string>> properties) {
  // A new set replaces the old one and starts as unsent, so it is sent even if its pairs are the
  // same. The first call also releases events that were waiting for it.
  _userProperty.emplace(std::move(properties));
  TrySendFirebase();
}

void FirebaseWrapper::StartAnalytics() {
  // Opens the way for events whatever the dependency check reported.
  _analyticsReady = true;
  TrySendFirebase();
}

void FirebaseWrapper::TrySendFirebase() {
  if (!_analyticsReady) return;
  if (!_userProperty) return;
  // The properties must reach the SDK before the first event does.
  SendUserProperty();
  while (!_eventQueue.empty()) {
    const Event event = std::move(_eventQueue.front());
    // The event leaves the queue before it is sent, so an exception from the SDK cannot make it go
    // out twice.
    _eventQueue.pop_front();
    Send(event);
  }
}

void FirebaseWrapper::SendUserProperty() {
  // TrySendFirebase comes here on each attempt; the flag limits a set to one sending.
  if (_userProperty->Sent()) return;
  std::string text = "[FirebaseManager.UserProperty.Send]\n";
  for (const auto& [key, value] : _userProperty->pairs) {
    platform::Sdk::analytics().SetUserProperty(key, value);
    text += "\t" + key + " = " + value + "\n";
  }
  // Marked only after the loop, so if a call throws midway the whole set is tried again next time.
  _userProperty->MarkSent();
  Log::Info(text);
}

void FirebaseWrapper::Send(const Event& event) {
  std::string name;
  switch (event.type) {
    case EventType::AppOpen:
      name = platform::AnalyticsSdk::kEventAppOpen;
      break;
    case EventType::LevelStart:
      name = platform::AnalyticsSdk::kEventLevelStart;
      break;
    case EventType::LevelEnd:
      name = platform::AnalyticsSdk::kEventLevelEnd;
      break;
    case EventType::Custom:
      name = event.customName;
      break;
  }
  // A custom event without a name is dropped silently.
  if (name.empty()) return;
  std::vector<platform::AnalyticsParameter> parameters;
  parameters.reserve(event.parameters.size());
  for (const Param& p : event.parameters) {
    platform::AnalyticsParameter converted;
    switch (p.type) {
      case Param::Type::Custom:
        converted.name = p.customName;
        break;
      case Param::Type::Index:
        converted.name = platform::AnalyticsSdk::kParameterIndex;
        break;
      case Param::Type::LevelName:
        converted.name = platform::AnalyticsSdk::kParameterLevelName;
        break;
    }
    // The value is chosen apart from the name, so a parameter of any Type can carry any ValueType.
    switch (p.valueType) {
      case Param::ValueType::String:
        converted.value = p.stringValue;
        break;
      case Param::ValueType::Float:
        converted.value = p.floatValue;
        break;
      case Param::ValueType::Int:
        converted.value = p.intValue;
        break;
    }
    parameters.push_back(std::move(converted));
  }
  platform::Sdk::analytics().LogEvent(name, parameters);
}

// --- configuration
// -------------------------------------------------------------------------------------------

bool FirebaseWrapper::GetConfig(const std::string& key, bool& value) const {
  auto it = _config.find(key);
  if (it == _config.end()) return false;
  // Case does not matter, so "TRUE" is true. Other texts, such as "1", return false and leave
  // value alone, so GetConfigBool gives its default.
  const std::string lower = NumberText::Lower(it->second.stringValue);
  if (lower == "true") {
    value = true;
    return true;
  }
  if (lower == "false") {
    value = false;
    return true;
  }
  return false;
}

bool FirebaseWrapper::GetConfig(const std::string& key, std::int32_t& value) const {
  auto it = _config.find(key);
  if (it == _config.end()) return false;
  // A stored text that is no number still returns true, with 0, so GetConfigInt uses its default
  // only for a missing key. 3000000000 exceeds 2147483647 and gives 0 as well.
  const auto parsed = NumberText::ParseDigits(it->second.stringValue);
  // Digits beyond the 32-bit range spell no value, like any other text that is not a number: 0, never the
  // number wrapped round.
  value = parsed && std::in_range<std::int32_t>(*parsed) ? static_cast<std::int32_t>(*parsed) : 0;
  return true;
}

bool FirebaseWrapper::GetConfig(const std::string& key, float& value) const {
  auto it = _config.find(key);
  if (it == _config.end()) return false;
  const auto parsed = NumberText::ParseUnsignedDecimal(it->second.stringValue);
  // As with integers, unreadable text gives 0 and true; the default is for missing keys alone.
  value = parsed ? *parsed : 0.f;
  return true;
}

bool FirebaseWrapper::GetConfig(const std::string& key, std::string& value) const {
  auto it = _config.find(key);
  if (it == _config.end()) return false;
  value = it->second.stringValue;
  return true;
}

bool FirebaseWrapper::GetConfigBool(const std::string& key, bool defaultValue) const {
  bool value = false;
  return GetConfig(key, value) ? value : defaultValue;
}
std::int32_t FirebaseWrapper::GetConfigInt(const std::string& key, std::int32_t defaultValue) const {
  std::int32_t value = 0;
  return GetConfig(key, value) ? value : defaultValue;
}
float FirebaseWrapper::GetConfigFloat(const std::string& key, float defaultValue) const {
  float value = 0.f;
  return GetConfig(key, value) ? value : defaultValue;
}
std::string FirebaseWrapper::GetConfigString(const std::string& key, const std::string& defaultValue) const {
  std::string value;
  return GetConfig(key, value) ? value : defaultValue;
}

void FirebaseWrapper::SetConfig(const std::string& key, const std::string& value) {
  // Each key in the map must stand exactly once in the order list, or SaveCache would lose or
  // repeat it. A new key goes to the end and a known one keeps its place.
  if (!_config.count(key)) _configOrder.push_back(key);
  _config[key] = ConfigDataItem{key, value};
}

void FirebaseWrapper::SaveCache() {
  ConfigData data;
  // at() would throw for a key the map lacks; LoadCache and SetConfig add to both containers, so
  // that does not arise.
  for (const auto& key : _configOrder) data.items.push_back(_config.at(key));
  if (!_fileWriter) _fileWriter = std::make_shared<FileWriter>();
  // The completion captures nothing, so it does not matter whether the wrapper still exists when
  // it runs.
  _fileWriter->SaveAsync(_remoteConfigCachePath, ToJson(data), [](const std::optional<std::string>& error) {
    if (error) Log::Error("FirebaseManager.SaveCache: " + *error);
  });
}

void FirebaseWrapper::DeleteCache() {
  // Removes the file only. Values in memory stay, and the next SaveCache writes them again.
  DeleteCache(_remoteConfigCachePath);
}

void FirebaseWrapper::DeleteCache(const std::string& path) {
  std::error_code ec;
  // A file that does not exist is no error: remove returns false and leaves ec clear.
  std::filesystem::remove(path, ec);
  if (ec) Log::Error("FirebaseManager.DeleteCache: " + ec.message());
}

void FirebaseWrapper::DeleteCacheDefaultPath() {
  DeleteCache(MakeDefaultCachePath());
}

std::string FirebaseWrapper::MakeDefaultCachePath() {
  return platform::PersistentData::Resolve(kCacheFileName).string();
}

}  // namespace Vorlan
