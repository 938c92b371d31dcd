/*
 * Finds assets by resource path and keeps them in one process-wide registry, together with the
 * loaders and providers that make them. A load looks in the cache, then asks a provider, then
 * tries a JSON file and after it the registered extensions. The registry mutex is held only for
 * lookups and updates; loaders and providers are copied out and called without it, since they may
 * load further assets themselves. LoadAsync does the same work on a queue and publishes the result
 * through MainThread::Post.
 */
#include "platform/resources/Resources.h"

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/WorkerQueue.h"
#include "platform/resources/Template.h"

namespace platform {

namespace {

struct Registry {
  std::mutex mutex;  // guards everything here; loaders run outside it
  std::filesystem::path root;
  // A vector rather than a map because its order is the order in which extensions are tried.
  std::vector<std::pair<std::string, Resources::FileLoader>> fileLoaders;
  std::map<std::string, Resources::JsonLoader, std::less<>> jsonLoaders;
  std::map<std::string, Resources::Provider, std::less<>> providers;
  // Holds shared ownership: removing an entry does not destroy an asset that someone else still
  // holds.
  std::map<std::string, AssetPtr, std::less<>> cache;
};

Registry& State() {
  static Registry registry;
  return registry;
}

std::filesystem::path DefaultRoot() {
  // An empty variable counts as unset.
  if (const char* env = std::getenv("SLOWSTRIKE_CONTENT"); env && *env) return env;
  std::error_code ec;
  // The error_code overload reports failure without throwing, so an unreadable link falls through
  // to the build-time folder.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto installed = (exe.parent_path() / SLOWSTRIKE_INSTALLED_CONTENT).lexically_normal();
    if (std::filesystem::is_directory(installed, ec)) return installed;
  }
  return SLOWSTRIKE_BUILD_CONTENT;
}

// Decodes asynchronous loads in request order, off the main thread.
WorkerQueue& AsyncLoader() {
  static WorkerQueue loader;
  return loader;
}

}  // namespace

void Resources::SetContentRoot(std::filesystem::path root) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  st.root = std::move(root);
  // The same paths now mean files under another root, so assets of the old one must not be served.
  st.cache.clear();
}

const std::filesystem::path& Resources::contentRoot() {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  // Resolved on first need, so a root set earlier wins and the search is skipped. Setting an empty
  // root brings the search back.
  if (st.root.empty()) st.root = DefaultRoot();
  return st.root;
}

void Resources::RegisterFileLoader(std::string extension, FileLoader loader) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  for (auto& [ext, existing] : st.fileLoaders) {
    if (ext == extension) {
      // Replacing in place keeps the extension's position in the trial order.
      existing = std::move(loader);
      return;
    }
  }
  st.fileLoaders.emplace_back(std::move(extension), std::move(loader));
}

void Resources::RegisterJsonType(std::string type, JsonLoader loader) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  st.jsonLoaders[std::move(type)] = std::move(loader);
}

void Resources::RegisterProvider(std::string resourcePath, Provider provider) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  // Drops an asset already cached under this path, so the next Load asks the new provider. This
  // comes before the move below, which empties resourcePath.
  st.cache.erase(resourcePath);
  st.providers[std::move(resourcePath)] = std::move(provider);
}

AssetPtr Resources::LoadJsonFile(const std::filesystem::path& file, const std::string& resourcePath) {
  const std::string relative = resourcePath + ".json";
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ContentError(relative, "", "cannot be opened");
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::ordered_json json;
  try {
    json = nlohmann::ordered_json::parse(text.str());
  } catch (const nlohmann::json::exception& e) {
    // Malformed text, or a number beyond any double ("1e400"): either way a content mistake of this file.
    throw ContentError(relative, "", std::string("is not valid JSON: ") + e.what());
  }
  AssetPtr asset;
  if (json.is_object() && json.contains("$type")) {
    if (!json["$type"].is_string()) throw ContentError(relative, "/$type", "must be a string");
    const std::string type = json["$type"].get<std::string>();
    JsonLoader loader;
    {
      // The loader is copied under the lock and called after its release. A loader that calls
      // Resources::Load would otherwise wait on the mutex its own thread holds.
      auto& st = State();
      std::lock_guard lock(st.mutex);
      auto it = st.jsonLoaders.find(type);
      if (it == st.jsonLoaders.end())
        throw ContentError(relative, "/$type", "unknown asset type \"" + type + "\"");
      loader = it->second;
    }
    asset = loader(json, ContentLocation{relative});
  } else {
    if (!json.is_object()) throw ContentError(relative, "", "a template must be a JSON object");
    asset = std::make_shared<Template>(std::move(json), relative);
  }
  // A loader may return empty, which is passed on as nothing found.
  if (asset) asset->SetIdentity(resourcePath);
  return asset;
}

AssetPtr Resources::LoadUncached(const std::string& path) {
  Provider provider;
  std::vector<std::pair<std::string, FileLoader>> fileLoaders;
  {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    // Providers are looked up before the path checks and the files, so one can stand in for a file
    // of the same path.
    if (auto it = st.providers.find(path); it != st.providers.end()) provider = it->second;
    fileLoaders = st.fileLoaders;
  }
  if (provider) {
    AssetPtr asset = provider();
    if (asset) asset->SetIdentity(path);
    return asset;
  }
  // Resource paths never climb out of the content folder.
  if (path.empty() || path.front() == '/' || path.find("..") != std::string::npos) return nullptr;
  // contentRoot takes the mutex itself, so it must be called outside the block above.
  const auto base = contentRoot() / path;
  std::error_code ec;
  auto json = base;
  // Appends to the file name without replacing a dotted part: "stage.v2" becomes "stage.v2.json".
  json += ".json";
  if (std::filesystem::is_regular_file(json, ec)) return LoadJsonFile(json, path);
  for (const auto& [ext, loader] : fileLoaders) {
    auto file = base;
    file += ext;
    if (std::filesystem::is_regular_file(file, ec)) {
      AssetPtr asset = loader(file, path);
      if (asset) asset->SetIdentity(path);
      return asset;
    }
  }
  return nullptr;
}

AssetPtr Resources::Load(std::string_view path) {
  auto& st = State();
  {
    std::lock_guard lock(st.mutex);
    if (auto it = st.cache.find(path); it != st.cache.end()) return it->second;
  }
  AssetPtr asset;
  try {
    asset = LoadUncached(std::string(path));
  } catch (const std::exception& e) {
    Log::Error(e.what());
    // Neither errors nor missing assets are cached, so a later Load of the path tries again.
    return nullptr;
  }
  if (asset) {
    std::lock_guard lock(st.mutex);
    st.cache.emplace(std::string(path), asset);
  }
  return asset;
}

std::shared_ptr<ResourceRequest> Resources::LoadAsync(std::string path) {
  auto request = std::make_shared<ResourceRequest>();
  request->_path = std::move(path);
  // The job shares ownership of the request, so the caller may drop its own pointer before the
  // load ends.
  AsyncLoader().Enqueue([req = request] {
    AssetPtr asset;
    bool cached = false;
    {
      auto& st = State();
      std::lock_guard lock(st.mutex);
      if (auto it = st.cache.find(req->_path); it != st.cache.end()) {
        asset = it->second;
        cached = true;
      }
    }
    if (!cached) {
      try {
        asset = LoadUncached(req->_path);
      } catch (const std::exception& e) {
        Log::Error(e.what());
      }
    }
    // The request's result fields are written on the main thread only, where they are polled, so
    // they need no lock.
    MainThread::Post([req, asset] {
      if (asset) {
        auto& st = State();
        std::lock_guard lock(st.mutex);
        st.cache.emplace(req->_path, asset);  // keeps the first if another load won the race
        req->_asset = st.cache[req->_path];
      }
      // Set last, and also when the load failed, so a polling caller always gets an end to wait
      // for.
      req->_done = true;
    });
  });
  return request;
}

void Resources::Unload(std::string_view path) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  // Goes through find because erasing by string_view key is not available before C++23.
  if (auto it = st.cache.find(path); it != st.cache.end()) st.cache.erase(it);
}

void Resources::UnloadAll() {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  // Loaders and providers stay registered, so the same paths can be loaded again.
  st.cache.clear();
}

bool Resources::IsLoaded(std::string_view path) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  return st.cache.find(path) != st.cache.end();
}

void Resources::FinishAsyncLoads() {
  // The order matters: running jobs still post results, so the queue must be idle before the drain
  // delivers them.
  AsyncLoader().WaitIdle();
  MainThread::Drain();
}

}  // namespace platform
