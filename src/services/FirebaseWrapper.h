#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Vorlan {

// Writes text files one after another, in the order asked; each completion runs on the main thread with
// the error, or with none on success.
class FileWriter {
 public:
  using OnComplete = std::function<void(const std::optional<std::string>& error)>;
  void SaveAsync(const std::string& path, const std::string& text, OnComplete onComplete = {});
};

enum class EventType { AppOpen = 0, LevelStart = 1, LevelEnd = 2, Custom = 3 };

// One analytics parameter. String values are cut to their first 99 characters.
class Param {
 public:
  enum class Type { LevelName = 0, Index = 1, Custom = 2 };
  enum class ValueType { Int = 0, Float = 1, String = 2 };
  static constexpr std::size_t kMaxStringLength = 99;

  Param(Type type, std::int64_t value);
  Param(Type type, std::int32_t value) : Param(type, static_cast<std::int64_t>(value)) {}
  Param(Type type, double value);
  Param(Type type, std::optional<std::string> value);
  Param(Type type, const char* value);
  Param(std::string customName, std::int64_t value);
  Param(std::string customName, std::int32_t value)
      : Param(std::move(customName), static_cast<std::int64_t>(value)) {}
  Param(std::string customName, double value);
  Param(std::string customName, std::optional<std::string> value);
  Param(std::string customName, const char* value);

  Type type = Type::Custom;
  ValueType valueType = ValueType::Int;
  std::string customName;
  std::string stringValue;
  std::int64_t intValue = 0;
  double floatValue = 0.0;

  // The first `count` characters (code points) of a UTF-8 text.
  static std::string Cut(const std::string& text, std::size_t count);

 private:
  void SetString(std::optional<std::string> value);
};

class Event {
 public:
  Event(EventType type, std::vector<Param> parameters) : type(type), parameters(std::move(parameters)) {}
  Event(std::string customName, std::vector<Param> parameters)
      : type(EventType::Custom), customName(std::move(customName)), parameters(std::move(parameters)) {}

  EventType type;
  std::string customName;
  std::vector<Param> parameters;
};

class UserProperty {
 public:
  explicit UserProperty(std::vector<std::pair<std::string, std::string>> pairs) : pairs(std::move(pairs)) {}
  std::vector<std::pair<std::string, std::string>> pairs;
  bool Sent() const { return _sent; }
  void MarkSent() { _sent = true; }

 private:
  bool _sent = false;
};

struct ConfigDataItem {
  std::string key;
  std::string stringValue;
};

struct ConfigData {
  bool overrideEnabled = false;
  std::vector<ConfigDataItem> items;
};

// The program's only door to analytics, and the cached remote configuration.
class FirebaseWrapper {
 public:
  static constexpr const char* kCacheFileName = "vorlan_firebase_manager_cache.json";

  FirebaseWrapper(std::shared_ptr<FileWriter> fileWriter, std::optional<std::string> remoteConfigCachePath);
  ~FirebaseWrapper();
  FirebaseWrapper(const FirebaseWrapper&) = delete;
  FirebaseWrapper& operator=(const FirebaseWrapper&) = delete;

  bool AnalyticsInitializing() const { return _analyticsInitializing; }
  bool AnalyticsReady() const { return _analyticsReady; }
  bool RemoteConfigInitializing() const { return _remoteConfigInitializing; }
  bool RemoteConfigReady() const { return _remoteConfigReady; }
  const std::string& remoteConfigCachePath() const { return _remoteConfigCachePath; }
  std::size_t queuedEventCount() const { return _eventQueue.size(); }

  void Initialize(bool fetchForced, bool isInChina);
  void AddEvent(EventType eventType, std::vector<Param> parameters = {});
  void AddEvent(const std::string& customEventName, std::vector<Param> parameters = {});
  void AddErrorEvent(const std::string& message);
  void SetUserProperty(std::vector<std::pair<std::string, std::string>> properties);
  void StartAnalytics();

  bool GetConfigBool(const std::string& key, bool defaultValue) const;
  std::int32_t GetConfigInt(const std::string& key, std::int32_t defaultValue) const;
  float GetConfigFloat(const std::string& key, float defaultValue) const;
  std::string GetConfigString(const std::string& key, const std::string& defaultValue) const;
  bool GetConfig(const std::string& key, bool& value) const;
  bool GetConfig(const std::string& key, std::int32_t& value) const;
  bool GetConfig(const std::string& key, float& value) const;
  bool GetConfig(const std::string& key, std::string& value) const;
  // Puts a value into the store (kept by the next SaveCache).
  void SetConfig(const std::string& key, const std::string& value);

  void SaveCache();
  void DeleteCache();
  static void DeleteCache(const std::string& path);
  static void DeleteCacheDefaultPath();
  static std::string MakeDefaultCachePath();

  // The cache file's text for `data`, and the record read back from such a text (throws on a malformed one).
  static std::string ToJson(const ConfigData& data);
  static ConfigData FromJson(const std::string& text);

 private:
  bool LoadCache();
  void OnDependencies(int status, const std::string& statusName);
  void TrySendFirebase();
  void SendUserProperty();
  static void Send(const Event& event);

  bool _analyticsInitializing = true;
  bool _analyticsReady = false;
  bool _remoteConfigInitializing = true;
  bool _remoteConfigReady = false;
  std::string _remoteConfigCachePath;
  std::deque<Event> _eventQueue;
  std::optional<UserProperty> _userProperty;
  std::vector<std::string> _configOrder;  // keys in file order, for the dump and the cache
  std::map<std::string, ConfigDataItem> _config;
  bool _fetchForced = false;
  std::shared_ptr<FileWriter> _fileWriter;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);  // the SDK's continuation may outlive us
};

}  // namespace Vorlan
