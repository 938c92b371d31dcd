#pragma once

#include <string_view>

#include "platform/core/GameObject.h"

// Instantiates packed templates.
class ResourcesUtil {
 public:
  // The template at `path` as a child of `parent`, keeping its local placement. Throws when there is none.
  static platform::GameObject* Instantiate(std::string_view path, platform::Transform* parent);
  // The same, answering the new instance's component of type T (null when it has none).
  template <class T>
  static T* Instantiate(std::string_view path, platform::Transform* parent) {
    return Instantiate(path, parent)->GetComponent<T>();
  }
};
