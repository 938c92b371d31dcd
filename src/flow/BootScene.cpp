/*
 * Builds the boot tree while it is held inactive, looks through its managers for references left
 * empty, and releases it only if none is found. A failure at either step destroys the partial tree
 * and passes the exception on.
 */
#include "flow/BootScene.h"

#include "flow/GameManager.h"
#include "flow/MainManager.h"
#include "platform/core/GameObject.h"
#include "platform/resources/Template.h"

namespace {

// The object's path from `root` ("Boot/Main"), as the content names it.
std::string PathFrom(const platform::GameObject& root, const platform::GameObject& object) {
  std::string path = object.name();
  // The root's own name is added before the loop stops; an object that is itself the root gives
  // just its name.
  for (const platform::Transform* t = object.transform(); t->gameObject() != &root && t->parent();) {
    t = t->parent();
    path = t->gameObject()->name() + "/" + path;
  }
  return path;
}

template <class Manager>
void CheckEach(const platform::GameObject& root, const std::string& file, const char* type) {
  for (const Manager* manager : root.GetComponentsInChildren<Manager>(true)) {
    const auto unset = manager->UnsetReferences();
    if (unset.empty()) continue;
    throw platform::ContentError(file, PathFrom(root, *manager->gameObject()),
                                 std::string(type) + " does not set " + unset.front());
  }
}

}  // namespace

void CheckFlowWiring(const platform::GameObject& root, const std::string& file) {
  CheckEach<MainManager>(root, file, "MainManager");
  CheckEach<GameManager>(root, file, "GameManager");
}

platform::GameObject* InstantiateBootScene(const platform::Template& boot) {
  platform::GameObject* holder = platform::GameObject::Create("Boot (checking)");
  holder->SetActive(false);
  platform::GameObject* root = nullptr;
  try {
    root = boot.Instantiate(holder->transform());
    CheckFlowWiring(*root, boot.file());
  } catch (...) {
    // Whatever was built hangs below the holder, so destroying the holder removes it too.
    platform::DestroyImmediate(holder);
    throw;
  }
  // Has to come before the holder is destroyed, or the finished tree would go with it.
  root->transform()->SetParent(nullptr, false);
  platform::DestroyImmediate(holder);
  return root;
}
