#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A persistent string key-value store in the data folder ("preferences.json"), read on first use. Changes are
// kept in memory and written atomically by Save, on the file writer's thread (a failure is logged and the
// next save tries again); the Application saves at the end of any frame that changed something, so nothing
// set is lost to a crash a frame later. An unreadable file is logged, moved aside to
// "preferences.json.bad" (never silently destroyed; a few earlier ones are kept numbered) and the store
// starts empty.
class PreferenceStore {
 public:
  static bool HasKey(std::string_view key);
  static std::string GetString(std::string_view key, std::string_view fallback = {});
  static void SetString(std::string_view key, std::string_view value);
  static std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0);
  static void SetInt(std::string_view key, std::int32_t value);
  static float GetFloat(std::string_view key, float fallback = 0.f);
  static void SetFloat(std::string_view key, float value);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static void Save();
  static void SaveIfChanged();
  // Forgets the in-memory state so the next use reads the file again (a new data folder, tests).
  static void Reload();
};

}  // namespace platform
