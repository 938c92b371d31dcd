#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace platform {

// A list of callbacks, called in the order they were added. Listeners added or removed during a call take
// effect from the next call.
template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;

  // Returns an id for RemoveListener.
  std::int32_t AddListener(Listener listener) {
    _listeners.emplace_back(++_nextId, std::move(listener));
    return _nextId;
  }
  void RemoveListener(std::int32_t id) {
    std::erase_if(_listeners, [id](const auto& entry) { return entry.first == id; });
  }
  void RemoveAllListeners() { _listeners.clear(); }
  std::size_t listenerCount() const { return _listeners.size(); }

  void Invoke(Args... args) const {
    const auto snapshot = _listeners;
    for (const auto& [id, listener] : snapshot) {
      if (listener) listener(args...);
    }
  }

 private:
  std::vector<std::pair<std::int32_t, Listener>> _listeners;
  std::int32_t _nextId = 0;
};

}  // namespace platform
