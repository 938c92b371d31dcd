/*
 * Keeps preferences as text in one process-wide map and mirrors that map to a JSON object on disk.
 * Reads and changes take the store's mutex and load the file first if that has not happened yet;
 * the int and float accessors convert to or from text and go through the string ones. A change
 * sets a dirty flag, which SaveIfChanged tests before it calls Save to rewrite the whole file.
 */
#include "platform/io/PreferenceStore.h"

#include <charconv>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/core/FloatChars.h"
#include "platform/core/Log.h"
#include "platform/io/PersistentData.h"

namespace platform {

namespace {

constexpr const char* kFile = "preferences.json";

struct Store {
  std::mutex mutex;
  bool loaded = false;
  bool dirty = false;
  // The transparent comparator lets find take a string_view without building a std::string.
  std::map<std::string, std::string, std::less<>> values;
};

Store& State() {
  static Store store;
  return store;
}

// The caller must hold st.mutex.
void EnsureLoaded(Store& st) {
  if (st.loaded) return;
  // Set before the read, so a missing or broken file is tried once and not again at each access,
  // until Reload clears the flag.
  st.loaded = true;
  st.values.clear();
  const auto file = PersistentData::path() / kFile;
  try {
    auto text = AtomicFile::Read(file);
    if (!text) return;
    auto json = nlohmann::json::parse(*text);
    if (!json.is_object()) throw std::runtime_error("the top level is not an object");
    for (auto it = json.begin(); it != json.end(); ++it) {
      if (it.value().is_string()) {
        st.values[it.key()] = it.value().get<std::string>();
      } else {
        // A dropped entry is absent from the map, so the next Save also removes it from the file.
        Log::Warning("PreferenceStore: \"" + it.key() + "\" in " + file.string() + " is not a string (" +
                     it.value().dump() + "); dropped");
      }
    }
  } catch (const std::exception& e) {
    Log::Error(std::string("PreferenceStore: cannot read ") + file.string() + " (" + e.what() +
               "); starting empty, the old file is kept as " + kFile + ".bad");
    AtomicFile::KeepBadCopy(file, true);
  }
}

}  // namespace

bool PreferenceStore::HasKey(std::string_view key) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  EnsureLoaded(st);
  return st.values.find(key) != st.values.end();
}

// Returns a copy, because a reference into the map could dangle once the lock is released.
std::string PreferenceStore::GetString(std::string_view key, std::string_view fallback) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  EnsureLoaded(st);
  auto it = st.values.find(key);
  return it == st.values.end() ? std::string(fallback) : it->second;
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  EnsureLoaded(st);
  auto it = st.values.find(key);
  // Storing an equal value leaves the store clean, so repeated sets cause no disk write.
  if (it != st.values.end() && it->second == value) return;
  st.values[std::string(key)] = std::string(value);
  st.dirty = true;
}

std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t fallback) {
  const std::string text = GetString(key, "");
  std::int32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be a number in range: "42" gives 42, while "42px", " 42", "99999999999"
  // and the empty text of a missing key give the fallback.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? v : fallback;
}

void PreferenceStore::SetInt(std::string_view key, std::int32_t value) {
  SetString(key, std::to_string(value));
}

float PreferenceStore::GetFloat(std::string_view key, float fallback) {
  const std::string text = GetString(key, "");
  float v = 0.f;
  auto [end, ec] = platform::FloatFromChars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? v : fallback;
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
  char buffer[32];
  auto [end, ec] = platform::FloatToChars(buffer, buffer + sizeof buffer, value);
  // The characters are not null-terminated, so the length comes from the end pointer.
  SetString(key, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

void PreferenceStore::DeleteKey(std::string_view key) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  EnsureLoaded(st);
  auto it = st.values.find(key);
  if (it == st.values.end()) return;
  st.values.erase(it);
  st.dirty = true;
}

void PreferenceStore::DeleteAll() {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  // Loading first matters: otherwise the next access would read the old file back into the cleared
  // map.
  EnsureLoaded(st);
  st.values.clear();
  st.dirty = true;
}

void PreferenceStore::Save() {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  EnsureLoaded(st);
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [k, v] : st.values) json[k] = v;
  AtomicFile::Write(PersistentData::path() / kFile, json.dump(2) + "\n");
  // Reached only when the write did not throw, so a failed save stays dirty and SaveIfChanged
  // tries again.
  st.dirty = false;
}

// The check has its own scope because Save locks the same non-recursive mutex; still holding it
// there would deadlock.
void PreferenceStore::SaveIfChanged() {
  {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    if (!st.dirty) return;
  }
  try {
    Save();
  } catch (const std::exception& e) {
    Log::Error(std::string("PreferenceStore: cannot save: ") + e.what());
  }
}

// Changes not yet saved are discarded.
void PreferenceStore::Reload() {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  st.loaded = false;
  st.dirty = false;
  st.values.clear();
}

}  // namespace platform
