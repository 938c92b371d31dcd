/*
 * Repaints a body in two passes, skinned meshes and then plain ones, with one material loaded up
 * front so that a failed load changes nothing.
 */
#include "level/KilledLook.h"

#include <string_view>

#include "platform/core/Component.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/resources/Resources.h"

bool PaintKilled(platform::Component& owner) {
  constexpr std::string_view kKeptMaterialName = "xbot@black";
  auto killed = platform::Resources::Load<platform::Material>("Materials/EnemyKilled");
  if (!killed) return false;
  for (auto* skinned : owner.GetComponentsInChildren<platform::SkinnedMeshRenderer>()) {
    // The name is matched as a substring, so "xbot@black (Instance)" is kept too; a mesh without a
    // material is painted.
    const auto& current = skinned->sharedMaterial();
    if (current && current->name().find(kKeptMaterialName) != std::string::npos) continue;
    skinned->SetSharedMaterial(killed);
  }
  for (auto* mesh : owner.GetComponentsInChildren<platform::MeshRenderer>()) mesh->SetSharedMaterial(killed);
  return true;
}
