#pragma once

#include <functional>
#include <map>
#include <utility>

namespace platform {

// A callback list of an SDK ("on interstitial hidden"). Listeners are called on the main thread, in the order
// they were added; one may remove itself or add others while it runs.
template <class... Args>
class SdkEvent {
 public:
  using Listener = std::function<void(Args...)>;

  int Add(Listener listener) {
    const int id = _nextId++;
    _listeners.emplace(id, std::move(listener));
    return id;
  }
  void Remove(int id) { _listeners.erase(id); }
  void Clear() { _listeners.clear(); }
  bool empty() const { return _listeners.empty(); }
  std::size_t size() const { return _listeners.size(); }

  void Invoke(Args... args) const {
    auto snapshot = _listeners;  // listeners may change the list
    for (auto& [id, listener] : snapshot) listener(args...);
  }

 private:
  std::map<int, Listener> _listeners;
  int _nextId = 1;
};

}  // namespace platform
