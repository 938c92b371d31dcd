/*
 * Starts asynchronous loads, polls them on each update and evicts clips beyond the cache size. A
 * map finds clips by name and a list ranks them by request; both must hold the same clips, so
 * insertions and removals touch the two together. Each clip stores its own list position, which
 * lets it be moved or erased without a search. Eviction asks for a count of zero and a finished
 * load, while Unload and Dispose do not look at the count.
 */
#include "sound/ClipManager.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "platform/core/Log.h"

namespace Vorlan {

namespace {

// The asset's class name without its namespace, as the error names it.
std::string TypeName(const platform::Asset& asset) {
  int status = 0;
  const char* raw = typeid(asset).name();
  // The demangler returns a buffer from malloc, so it has to be released with free, not delete.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status),
                                                   std::free);
  // If demangling fails, the raw type name still goes into the message.
  std::string name = status == 0 && demangled ? demangled.get() : raw;
  // For "a::B" the last "::" is at 1, so three characters are erased and "B" remains.
  if (const auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

}  // namespace

Clip::Clip(std::string name, std::shared_ptr<platform::ResourceRequest> loadRequest)
    : _name(std::move(name)), _loadRequest(std::move(loadRequest)) {}

void Clip::ManualUpdate(float /*deltaTime*/) {
  // A clip that is loaded, failed or disposed leaves here, so a failure is logged once.
  if (!Loading() || !_loadRequest || !_loadRequest->isDone()) return;
  const platform::AssetPtr& asset = _loadRequest->asset();
  if (!asset) {
    _exception.emplace("can't load asset name=" + _name);
  } else if (auto clip = std::dynamic_pointer_cast<platform::AudioClip>(asset)) {
    _audioClip = std::move(clip);
    return;
  } else {
    _exception.emplace("the asset is not AudioClip type=" + TypeName(*asset));
  }
  platform::Log::Error(_exception->what());
}

void Clip::Dispose() {
  // Unloads only an asset that has arrived; a clip disposed in mid-load just drops its request.
  if (_loadRequest && _loadRequest->isDone() && _loadRequest->asset())
    platform::Resources::Unload(_loadRequest->path());
  _loadRequest.reset();
  _audioClip.reset();
  _disposed = true;
}

ClipManager::ClipManager(const std::string& assetRootPath, int cacheSize)
    : _cacheSize(cacheSize), _rootPath(assetRootPath.empty() ? std::string() : assetRootPath + "/") {}

ClipManager::~ClipManager() {
  Dispose();
}

std::shared_ptr<Clip> ClipManager::Load(const std::string& name) {
  if (auto it = _clips.find(name); it != _clips.end()) {
    // Splicing moves the node without invalidating ListNode, so the stored position stays right.
    _rankedClips.splice(_rankedClips.begin(), _rankedClips, it->second->ListNode);
    return it->second;
  }
  auto clip = std::make_shared<Clip>(name, platform::Resources::LoadAsync(_rootPath + name));
  _clips.emplace(name, clip);
  _rankedClips.push_front(clip);
  clip->ListNode = _rankedClips.begin();
  return clip;
}

void ClipManager::Unload(const std::shared_ptr<Clip>& clip) {
  if (!clip) return;
  auto it = _clips.find(clip->Name());
  // Comparing pointers keeps an old handle from removing a newer clip loaded under the same name.
  if (it == _clips.end() || it->second != clip) return;
  auto keep = clip;  // the caller's reference may be the one in the containers
  _rankedClips.erase(keep->ListNode);
  _clips.erase(it);
  keep->Dispose();
}

void ClipManager::TryUnload(const std::string& name) {
  auto it = _clips.find(name);
  if (it == _clips.end()) return;
  auto clip = it->second;
  // The reference is given back even if the clip then stays because others hold it or it is
  // loading.
  clip->Release();
  if (clip->referenceCount <= 0 && !clip->Loading()) Unload(clip);
}

void ClipManager::UnloadUnused() {
  for (auto it = _rankedClips.begin(); it != _rankedClips.end();) {
    // Steps on before Unload erases the node the iterator stood on.
    auto clip = *it++;
    if (clip->referenceCount <= 0 && !clip->Loading()) Unload(clip);
  }
}

bool ClipManager::IsLoading(const std::string& name) const {
  auto it = _clips.find(name);
  return it != _clips.end() && it->second->Loading();
}

float ClipManager::GetClipLength(const std::string& name) const {
  auto it = _clips.find(name);
  return it == _clips.end() ? 0.f : it->second->Length();
}

void ClipManager::ManualUpdate(float deltaTime) {
  // Polling comes first, so an unreferenced clip whose load ends in this update can already be
  // evicted below.
  for (const auto& clip : _rankedClips) clip->ManualUpdate(deltaTime);
  // Least recently requested first; clips in use or still loading are passed over.
  for (auto it = _rankedClips.end();
       it != _rankedClips.begin() && static_cast<int>(_rankedClips.size()) > _cacheSize;) {
    // With a cache size of 2 and A, B, C, D from front to back, C in use: D goes, C is passed
    // over, B goes, and A and C remain.
    auto clip = *--it;
    if (clip->referenceCount <= 0 && !clip->Loading()) {
      // Moves back to the following node, since Unload erases the current one; the next decrement
      // then reaches its predecessor.
      it = std::next(it);
      Unload(clip);
    }
  }
}

void ClipManager::Dispose() {
  for (const auto& clip : _rankedClips) clip->Dispose();
  _rankedClips.clear();
  _clips.clear();
}

}  // namespace Vorlan
