#include "core/ResourcesUtil.h"

#include <stdexcept>
#include <string>

#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"

platform::GameObject* ResourcesUtil::Instantiate(std::string_view path, platform::Transform* parent) {
  auto prefab = platform::Resources::Load<platform::Template>(path);
  if (!prefab)
    throw std::runtime_error("ResourcesUtil.Instantiate: no template at \"" + std::string(path) + "\"");
  return prefab->Instantiate(parent, false);
}
