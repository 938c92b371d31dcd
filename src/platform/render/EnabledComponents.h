#pragma once

#include <algorithm>
#include <vector>

namespace platform {

// The enabled components of one kind, in the order they were enabled (cameras, lights, renderers): they
// add themselves when enabled and leave when disabled or destroyed.
template <class T>
class EnabledComponents {
 public:
  static const std::vector<T*>& items() { return List(); }
  static void Add(T* item) {
    auto& list = List();
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  }
  static void Remove(T* item) { std::erase(List(), item); }

 private:
  static std::vector<T*>& List() {
    static std::vector<T*> list;
    return list;
  }
};

}  // namespace platform
