#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

namespace platform {

// A component type that content can name: how to make one and how to read its fields.
struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::uint8_t hooks = 0;
  std::function<void(Component&, const Json&, ContentReader&, const std::string&)> readFields;
};

// Component types register once at start-up, from each subsystem's registration function:
//
//   ComponentRegistry::Register<Level>("Level");
//
// where Level declares `static void Describe(platform::FieldSet<Level>& fields)` listing its fields
// (`fields.Field("_normalTimeScale", &Level::_normalTimeScale)`); types without fields need no Describe.
class ComponentRegistry {
 public:
  template <class T>
  static void Register(std::string name) {
    ComponentType type;
    type.name = name;
    type.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    type.hooks = detail::HookMaskOf<T>();
    if constexpr (requires(FieldSet<T> & f) { T::Describe(f); }) {
      type.readFields = [](Component& c, const Json& j, ContentReader& r, const std::string& path) {
        static const FieldSet<T> fields = [] {
          FieldSet<T> f;
          T::Describe(f);
          return f;
        }();
        fields.ReadAll(static_cast<T&>(c), j, r, path, {"type", "enabled"});
      };
    } else {
      type.readFields = [](Component&, const Json& j, ContentReader& r, const std::string& path) {
        for (auto it = j.begin(); it != j.end(); ++it) {
          if (it.key() != "type" && it.key() != "enabled") r.Fail(path + "/" + it.key(), "unknown field");
        }
      };
    }
    Add(std::move(type));
  }

  static const ComponentType* Find(std::string_view name);

 private:
  static void Add(ComponentType type);
};

}  // namespace platform
