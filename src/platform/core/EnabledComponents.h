#pragma once

#include <algorithm>
#include <vector>

#include "platform/core/Object.h"

namespace platform {

// The enabled components of one type (cameras, lights, renderers, animators), in the order they were enabled,
// for the engine system that runs them. Components add themselves in OnEnable and leave in OnDisable and
// their destructor.
template <class T>
class EnabledComponents {
 public:
  static const std::vector<T*>& items() { return List(); }
  static void Add(T* item) {
    auto& list = List();
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  }
  static void Remove(T* item) { std::erase(List(), item); }
  // Checked handles to the current items: a component run from the list may enable, disable or destroy
  // others.
  static void Snapshot(std::vector<Ref<T>>& out) { out.assign(List().begin(), List().end()); }

 private:
  static std::vector<T*>& List() {
    static std::vector<T*> list;
    return list;
  }
};

}  // namespace platform
