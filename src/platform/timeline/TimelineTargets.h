#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/Component.h"

namespace platform {

class GameObject;

// What a timeline may do to a component type: named entry points that signal markers call, and float
// fields that float tracks animate. A type lists them in a static function next to its component
// registration:
//
//   static void DescribeTimelineTargets(platform::TimelineTargetSet<Level>& targets) {
//     targets.EntryPoint("SetIk", &Level::SetIk).EntryPoint("SetClearLevel", &Level::SetClearLevel);
//   }
//   ...
//   platform::TimelineTargets::Register<Level>("Level");
template <class T>
class TimelineTargetSet {
 public:
  TimelineTargetSet& EntryPoint(std::string name, void (T::*method)()) {
    _entryPoints.emplace_back(std::move(name), [method](T& target) { (target.*method)(); });
    return *this;
  }
  // For overloaded operations or ones that take arguments with fixed values.
  TimelineTargetSet& EntryPoint(std::string name, std::function<void(T&)> call) {
    _entryPoints.emplace_back(std::move(name), std::move(call));
    return *this;
  }
  TimelineTargetSet& FloatField(std::string name, float T::*member) {
    _floatFields.emplace_back(std::move(name), member);
    return *this;
  }

 private:
  friend class TimelineTargets;
  std::vector<std::pair<std::string, std::function<void(T&)>>> _entryPoints;
  std::vector<std::pair<std::string, float T::*>> _floatFields;
};

class TimelineTargets {
 public:
  using Call = std::function<void(Component&)>;
  using Setter = std::function<void(Component&, float)>;

  // Registers the targets of T, described by T::DescribeTimelineTargets. `typeName` is the name content uses
  // for the type (the same as its component registration). Registering a type again replaces its targets.
  template <class T>
  static void Register(std::string typeName) {
    Register<T>(std::move(typeName), &T::DescribeTimelineTargets);
  }
  template <class T>
  static void Register(std::string typeName, void (*describe)(TimelineTargetSet<T>&)) {
    static_assert(std::is_base_of_v<Component, T>);
    TimelineTargetSet<T> set;
    describe(set);
    Type type;
    type.name = std::move(typeName);
    for (auto& [name, call] : set._entryPoints) {
      type.entryPoints.emplace_back(name, [call = call](Component& c) { call(static_cast<T&>(c)); });
    }
    for (auto& [name, member] : set._floatFields) {
      type.floatFields.emplace_back(
          name, [member = member](Component& c, float v) { static_cast<T&>(c).*member = v; });
    }
    Add(std::type_index(typeid(T)), std::move(type));
  }

  struct EntryPointMatch {
    Component* component = nullptr;
    const Call* call = nullptr;
    explicit operator bool() const { return component != nullptr; }
  };
  struct FloatFieldMatch {
    Component* component = nullptr;
    const Setter* set = nullptr;
    explicit operator bool() const { return component != nullptr; }
  };

  // Components are matched by their exact type, as registered (a subclass registers its own targets).
  // The first component of `object`, in component order, whose type offers the entry point `name`.
  static EntryPointMatch FindEntryPoint(const GameObject& object, std::string_view name);
  // The first component of `object` whose type offers the float field `field`; with a non-empty
  // `typeName`, only components of the type registered under that name.
  static FloatFieldMatch FindFloatField(const GameObject& object, std::string_view typeName,
                                        std::string_view field);
  // The registered name of a component's type, or empty.
  static std::string_view TypeNameOf(const Component& component);

 private:
  struct Type {
    std::string name;
    std::vector<std::pair<std::string, Call>> entryPoints;
    std::vector<std::pair<std::string, Setter>> floatFields;
  };
  static std::map<std::type_index, Type>& Types();
  static void Add(std::type_index type, Type entry);
  static const Type* Find(const Component& component);
};

}  // namespace platform
