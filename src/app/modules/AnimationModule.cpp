#include "app/modules/Modules.h"

#include "platform/animation/Animator.h"
#include "platform/core/Application.h"
#include "platform/ik/FullBodyBipedIK.h"

// Animators first, then the full-body solvers that work on their pose; both in the IK phase, after every
// timeline has set its tracks.
void InstallAnimation(platform::Application& app, const AppOptions& /*options*/) {
  platform::RegisterAnimationTypes();
  platform::RegisterIkTypes();
  app.AddSystem<platform::AnimatorSystem>();
  app.AddSystem<platform::FullBodyBipedIKSystem>();
}
