/*
 * Finds the callables a timeline may use on a bound object, keyed by each component's dynamic
 * type. Register fills one shared table through Add; the searches walk the object's components and
 * return a component with a pointer into that table. Such pointers last only until the type is
 * registered again.
 */
#include "platform/timeline/TimelineTargets.h"

#include <map>

#include "platform/core/GameObject.h"

namespace platform {

// Built on first call, so registrations during static initialisation work in any order.
std::map<std::type_index, TimelineTargets::Type>& TimelineTargets::Types() {
  static std::map<std::type_index, Type> types;
  return types;
}

void TimelineTargets::Add(std::type_index type, Type entry) {
  Types()[type] = std::move(entry);
}

const TimelineTargets::Type* TimelineTargets::Find(const Component& component) {
  auto& types = Types();
  auto it = types.find(std::type_index(typeid(component)));
  return it == types.end() ? nullptr : &it->second;
}

TimelineTargets::EntryPointMatch TimelineTargets::FindEntryPoint(const GameObject& object,
                                                                 std::string_view name) {
  for (const auto& c : object.components()) {
    const Type* type = Find(*c);
    if (!type) continue;
    for (const auto& [entryName, call] : type->entryPoints) {
      // The loop binds by reference, so &call addresses the stored function, not a copy that dies
      // with the iteration.
      if (entryName == name) return {c.get(), &call};
    }
  }
  return {};
}

TimelineTargets::FloatFieldMatch TimelineTargets::FindFloatField(const GameObject& object,
                                                                 std::string_view typeName,
                                                                 std::string_view field) {
  for (const auto& c : object.components()) {
    const Type* type = Find(*c);
    if (!type || (!typeName.empty() && type->name != typeName)) continue;
    for (const auto& [fieldName, set] : type->floatFields) {
      if (fieldName == field) return {c.get(), &set};
    }
  }
  return {};
}

// The view borrows the table's string, so replacing the registration ends its validity.
std::string_view TimelineTargets::TypeNameOf(const Component& component) {
  const Type* type = Find(component);
  return type ? std::string_view(type->name) : std::string_view();
}

}  // namespace platform
