#pragma once

#include <string>

namespace platform {
class GameObject;
class Template;
}  // namespace platform

// The flow managers are wired to each other and to the lower layers' managers in the boot scene. Throws
// platform::ContentError naming the file, the object and the first reference a manager below `root`
// lacks.
void CheckFlowWiring(const platform::GameObject& root, const std::string& file);

// Builds the boot scene with its wiring checked before any start-up hook runs: the tree is built under an
// inactive holder, checked, and only then moved to the scene's root, where it starts. On a content mistake
// it throws platform::ContentError and leaves nothing behind.
platform::GameObject* InstantiateBootScene(const platform::Template& boot);
