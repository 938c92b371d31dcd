#pragma once

#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "platform/audio/AudioClip.h"
#include "platform/resources/Resources.h"

namespace Vorlan {

// One sound asset, loading or loaded, shared by the channels that play it and counted by them.
class Clip {
 public:
  Clip(std::string name, std::shared_ptr<platform::ResourceRequest> loadRequest);

  const std::string& Name() const { return _name; }
  // Set when loading failed; nullptr otherwise.
  const std::runtime_error* Exception() const { return _exception ? &*_exception : nullptr; }
  const std::shared_ptr<platform::AudioClip>& AudioClip() const { return _audioClip; }
  std::list<std::shared_ptr<Clip>>::iterator ListNode;

  bool Loading() const { return !_audioClip && !_exception && !_disposed; }
  bool Referenced() const { return referenceCount > 0; }
  float Length() const { return _audioClip ? _audioClip->length() : 0.f; }

  void Refer() { ++referenceCount; }
  void Release() { --referenceCount; }
  void ManualUpdate(float deltaTime);
  void Dispose();

  int referenceCount = 0;

 private:
  std::string _name;
  std::shared_ptr<platform::ResourceRequest> _loadRequest;
  std::optional<std::runtime_error> _exception;
  std::shared_ptr<platform::AudioClip> _audioClip;
  bool _disposed = false;  // a disposed clip is neither loading nor playable
};

// Loads clips by name below a root folder, keeps them in recency order and evicts the ones nobody holds
// once there are more than `cacheSize`.
class ClipManager {
 public:
  ClipManager(const std::string& assetRootPath, int cacheSize);
  ClipManager(const ClipManager&) = delete;
  ClipManager& operator=(const ClipManager&) = delete;
  ~ClipManager();

  // Known names move to the front; new ones start loading. Adds no reference.
  std::shared_ptr<Clip> Load(const std::string& name);
  void Unload(const std::shared_ptr<Clip>& clip);
  void TryUnload(const std::string& name);
  void UnloadUnused();
  bool IsLoading(const std::string& name) const;
  float GetClipLength(const std::string& name) const;
  int Count() const { return static_cast<int>(_clips.size()); }
  void ManualUpdate(float deltaTime);
  void Dispose();

  const std::string& rootPath() const { return _rootPath; }
  // Most recently requested first.
  const std::list<std::shared_ptr<Clip>>& rankedClips() const { return _rankedClips; }

 private:
  std::unordered_map<std::string, std::shared_ptr<Clip>> _clips;
  std::list<std::shared_ptr<Clip>> _rankedClips;
  int _cacheSize;
  std::string _rootPath;
};

}  // namespace Vorlan
