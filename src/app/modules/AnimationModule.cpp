#include "app/modules/Modules.h"

#include "platform/animation/Animator.h"
#include "platform/core/Application.h"
#include "platform/ik/FullBodyBipedIK.h"
#include "platform/models/Mannequin.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/resources/ComponentRegistry.h"

namespace {

// Whether a bounding sphere lies at least partly inside the camera's view volume.
bool InView(const platform::Camera& camera, const platform::Bounds& bounds) {
  const glm::mat4 m = camera.projectionMatrix() * camera.worldToCameraMatrix();
  const glm::vec4 rows[4] = {
      glm::vec4(m[0][0], m[1][0], m[2][0], m[3][0]), glm::vec4(m[0][1], m[1][1], m[2][1], m[3][1]),
      glm::vec4(m[0][2], m[1][2], m[2][2], m[3][2]), glm::vec4(m[0][3], m[1][3], m[2][3], m[3][3])};
  const float radius = glm::length(bounds.extents);
  for (int i = 0; i < 3; ++i) {
    for (float sign : {1.f, -1.f}) {
      const glm::vec4 plane = rows[3] + sign * rows[i];
      const float len = glm::length(glm::vec3(plane));
      if (len <= 0.f) continue;
      if ((glm::dot(glm::vec3(plane), bounds.center) + plane.w) / len < -radius) return false;
    }
  }
  return true;
}

// An animator counts as on screen when any renderer below it is in the view of an enabled camera.
bool SeenByACamera(const platform::Animator& animator) {
  const auto renderers = animator.gameObject()->GetComponentsInChildren<platform::Renderer>();
  for (platform::Camera* camera : platform::Camera::allCameras()) {
    if (!camera->isActiveAndEnabled()) continue;
    for (const platform::Renderer* r : renderers) {
      if (r->enabled() && InView(*camera, r->bounds())) return true;
    }
  }
  return false;
}

}  // namespace

// Animators first, then the full-body solvers that work on their pose; both in the IK phase, after every
// timeline has set its tracks.
void InstallAnimation(platform::Application& app, const AppOptions& /*options*/) {
  platform::RegisterAnimationTypes();
  platform::RegisterIkTypes();
  platform::RegisterMannequin();
  platform::Animator::SetVisibilityTest(SeenByACamera);
  app.AddSystem<platform::AnimatorSystem>();
  app.AddSystem<platform::FullBodyBipedIKSystem>();
}
