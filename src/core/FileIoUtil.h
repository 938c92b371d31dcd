#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/io/PersistentData.h"

// Records that FileIoUtil can store: `ToJson()` and `static std::optional<T> FromJson(json, error)`.
template <class T>
concept JsonRecord = requires(const T& t, const nlohmann::ordered_json& j, std::string& e) {
  { t.ToJson() } -> std::convertible_to<nlohmann::ordered_json>;
  { T::FromJson(j, e) } -> std::same_as<std::optional<T>>;
};

// Text and JSON files below the persistent data folder; paths are relative, with "/" separators.
class FileIoUtil {
 public:
  static std::string dataPath();
  static bool Exists(std::string_view path);
  // Writes `text` and one line break, replacing the file atomically (the old content survives a crash in the
  // middle of the write); missing folders are created. File-system errors are thrown to the caller.
  static void Save(std::string_view path, std::string_view text);
  // The same write on the file writer's thread, in the order asked, for saves during play: a synced write
  // takes milliseconds (more on a phone's flash), more than a frame can spare. A file-system error is
  // logged; a path that leaves the data folder is thrown. Every call here that touches the file waits for
  // the queued saves first.
  static void SaveInBackground(std::string_view path, std::string_view text);
  // The whole text; nothing (and an error in the log) when the file does not exist.
  static std::optional<std::string> Load(std::string_view path);
  static void Delete(std::string_view path);

  template <JsonRecord T>
  static void Save(std::string_view path, const T& data) {
    Save(path, nlohmann::ordered_json(data.ToJson()).dump());
  }
  template <JsonRecord T>
  static void SaveInBackground(std::string_view path, const T& data) {
    SaveInBackground(path, nlohmann::ordered_json(data.ToJson()).dump());
  }
  // Nothing, silently, when the file does not exist; nothing, with the error in the log, when it cannot be
  // read or parsed. An unreadable file is also copied aside ("<file>.bad", earlier ones numbered) before
  // anything can overwrite it.
  template <JsonRecord T>
  static std::optional<T> Load(std::string_view path) {
    if (!Exists(path)) return std::nullopt;
    std::string error;
    try {
      auto text = ReadAll(path);
      if (text) {
        auto json = nlohmann::ordered_json::parse(*text);
        if (auto record = T::FromJson(json, error)) return record;
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
    platform::Log::Error(error);
    KeepBadCopy(path);
    return std::nullopt;
  }

 private:
  static std::optional<std::string> ReadAll(std::string_view path);
  static void KeepBadCopy(std::string_view path);
};
