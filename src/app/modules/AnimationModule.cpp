#include "app/modules/Modules.h"

#include "platform/animation/Animator.h"
#include "platform/core/Application.h"
#include "platform/ik/FullBodyBipedIK.h"
#include "platform/models/Mannequin.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/resources/ComponentRegistry.h"

namespace {

// An animator counts as on screen when any renderer below it is in the view of an enabled camera.
bool SeenByACamera(const platform::Animator& animator) {
  const auto renderers = animator.gameObject()->GetComponentsInChildren<platform::Renderer>();
  for (platform::Camera* camera : platform::Camera::allCameras()) {
    if (!camera->isActiveAndEnabled()) continue;
    for (const platform::Renderer* r : renderers) {
      if (r->enabled() && camera->IsVisible(r->bounds())) return true;
    }
  }
  return false;
}

}  // namespace

// Animators pose after the timelines have set their tracks (animation phase); the full-body solvers then work
// on that pose (IK phase).
void InstallAnimation(platform::Application& app, const AppOptions& /*options*/) {
  platform::RegisterAnimationTypes();
  platform::RegisterIkTypes();
  platform::RegisterMannequin();
  platform::Animator::SetVisibilityTest(SeenByACamera);
  app.AddSystem<platform::AnimatorSystem>();
  app.AddSystem<platform::FullBodyBipedIKSystem>();
}
