/*
 * Keeps component types by name in one map, created on first use so that Add also works during
 * static initialisation.
 */
#include "platform/resources/ComponentRegistry.h"

#include <map>

namespace platform {

namespace {
std::map<std::string, ComponentType, std::less<>>& Types() {
  static std::map<std::string, ComponentType, std::less<>> types;
  return types;
}
}  // namespace

void ComponentRegistry::Add(ComponentType type) {
  std::string name = type.name;
  // A later type of the same name replaces the earlier one in place, so pointers from Find stay
  // valid but then show the new type.
  Types()[std::move(name)] = std::move(type);
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
  auto& types = Types();
  auto it = types.find(name);
  return it == types.end() ? nullptr : &it->second;
}

}  // namespace platform
