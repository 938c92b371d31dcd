#include "app/modules/Modules.h"

#include "platform/camerarig/CameraBrain.h"
#include "platform/camerarig/DollyCart.h"
#include "platform/camerarig/Impulse.h"
#include "platform/core/Application.h"
#include "platform/timeline/PlayableDirector.h"
#include "platform/timeline/TimelineTargets.h"

// Timelines advance in the animation phase (before the animators pose from their tracks); camera brains
// in automatic mode follow their virtual cameras after the late update, before the frame is rendered.
void InstallTimelineAndCameras(platform::Application& app, const AppOptions& /*options*/) {
  using platform::TimelineTargets;
  platform::RegisterTimelineTypes();
  platform::RegisterCameraRigTypes();
  TimelineTargets::Register<platform::ImpulseSource>("ImpulseSource");
  TimelineTargets::Register<platform::DollyCart>("DollyCart");

  app.AddSystem<platform::TimelineSystem>();
  app.AddSystem<platform::CameraRigSystem>();
}
