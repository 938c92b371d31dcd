#include "app/modules/Modules.h"

#include "level/IkAnimation.h"
#include "level/IkAnimationTarget.h"

#include "platform/animation/Animator.h"
#include "platform/core/Application.h"
#include "platform/ik/FullBodyBipedIK.h"
#include "platform/models/Mannequin.h"
#include "platform/resources/ComponentRegistry.h"

// Animators first, then the full-body solvers that work on their pose; both in the IK phase, after every
// timeline has set its tracks.
void InstallAnimation(platform::Application& app, const AppOptions& /*options*/) {
  platform::RegisterAnimationTypes();
  platform::RegisterIkTypes();
  platform::RegisterMannequin();
  platform::ComponentRegistry::Register<IkAnimation>("IkAnimation");
  platform::ComponentRegistry::Register<IkAnimationTarget>("IkAnimationTarget");
  app.AddSystem<platform::AnimatorSystem>();
  app.AddSystem<platform::FullBodyBipedIKSystem>();
}
