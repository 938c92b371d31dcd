#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/resources/Asset.h"

namespace platform {

// Where a JSON asset came from, for error messages.
struct ContentLocation {
  std::string file;  // relative to the content root, e.g. "Levels/LevelList.json"
};

// An asynchronous load. Poll isDone(); the asset is then set, or empty when the path holds nothing.
class ResourceRequest {
 public:
  bool isDone() const { return _done; }
  const AssetPtr& asset() const { return _asset; }
  template <class T>
  std::shared_ptr<T> As() const {
    return std::dynamic_pointer_cast<T>(_asset);
  }
  const std::string& path() const { return _path; }

 private:
  friend class Resources;
  std::string _path;
  AssetPtr _asset;
  bool _done = false;  // main thread only: set when the result is handed over at the start of a frame
};

// Loads assets by resource path from the content folder ("Levels/stage_01/Level" is
// <content>/Levels/stage_01/Level.json). Files are tried with each registered extension; JSON files carry a
// "$type" naming their asset kind, or none for templates. Procedural assets are registered under their path
// by code. Loaded assets are cached until Unload.
class Resources {
 public:
  static void SetContentRoot(std::filesystem::path root);
  // The content root: set explicitly, else $SLOWSTRIKE_CONTENT, else the data folder of the prefix the
  // program is installed in (<prefix>/share/slowstrike/content beside <prefix>/bin), else the content of the
  // source tree the program was built from. The working directory plays no part.
  static const std::filesystem::path& contentRoot();

  using FileLoader =
      std::function<AssetPtr(const std::filesystem::path& file, const std::string& resourcePath)>;
  using JsonLoader =
      std::function<AssetPtr(const nlohmann::ordered_json& json, const ContentLocation& where)>;
  using Provider = std::function<AssetPtr()>;

  // Loaders may run on the loading thread (LoadAsync): they must not touch scene objects.
  static void RegisterFileLoader(std::string extension, FileLoader loader);  // ".wav"
  static void RegisterJsonType(std::string type, JsonLoader loader);
  static void RegisterProvider(std::string resourcePath, Provider provider);

  // Empty when nothing is there; content errors are logged (file, JSON path, fault) and give empty too.
  static AssetPtr Load(std::string_view path);
  template <class T>
  static std::shared_ptr<T> Load(std::string_view path) {
    return std::dynamic_pointer_cast<T>(Load(path));
  }
  static std::shared_ptr<ResourceRequest> LoadAsync(std::string path);
  static void Unload(std::string_view path);
  static void UnloadAll();
  static bool IsLoaded(std::string_view path);

  // Reads and parses a JSON asset file; throws ContentError.
  static AssetPtr LoadJsonFile(const std::filesystem::path& file, const std::string& resourcePath);

  // Blocks until every asynchronous load has been decoded and handed over (tests, shutdown).
  static void FinishAsyncLoads();

 private:
  static AssetPtr LoadUncached(const std::string& path);
};

}  // namespace platform
