#pragma once

#include <string_view>

#include "platform/core/GameObject.h"

// Instantiates packed templates and loads them ahead of need.
class ResourcesUtil {
 public:
  // The template at `path` as a child of `parent`, keeping its local placement. Throws when there is none.
  static platform::GameObject* Instantiate(std::string_view path, platform::Transform* parent);
  // The same, answering the new instance's component of type T (null when it has none).
  template <class T>
  static T* Instantiate(std::string_view path, platform::Transform* parent) {
    return Instantiate(path, parent)->GetComponent<T>();
  }
  // Loads the asset at `path` into the resource cache without instantiating it; for a template also the
  // nested templates and assets its fields name, so that a later Instantiate parses nothing. False when
  // nothing is there.
  static bool Preload(std::string_view path);
};
