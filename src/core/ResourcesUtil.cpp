#include "core/ResourcesUtil.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"

namespace {

// Resource paths in a template are strings with a folder ("Materials/Blood", a nested "template"). Object
// paths such as "Body/Hips" look the same; they are probed too and simply find nothing.
void PreloadNamedAssets(const platform::Json& json) {
  if (json.is_string()) {
    const auto& text = json.get_ref<const std::string&>();
    if (text.find('/') != std::string::npos && !platform::Resources::IsLoaded(text))
      ResourcesUtil::Preload(text);
    return;
  }
  if (json.is_structured()) {
    for (const auto& item : json) PreloadNamedAssets(item);
  }
}

}  // namespace

bool ResourcesUtil::Preload(std::string_view path) {
  auto asset = platform::Resources::Load(path);
  if (!asset) return false;
  // Cached before the walk, so a template that names itself is not walked again.
  if (auto prefab = std::dynamic_pointer_cast<platform::Template>(asset)) PreloadNamedAssets(prefab->json());
  return true;
}

platform::GameObject* ResourcesUtil::Instantiate(std::string_view path, platform::Transform* parent) {
  auto prefab = platform::Resources::Load<platform::Template>(path);
  if (!prefab)
    throw std::runtime_error("ResourcesUtil.Instantiate: no template at \"" + std::string(path) + "\"");
  return prefab->Instantiate(parent, false);
}
