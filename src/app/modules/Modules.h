#pragma once

#include "app/AppOptions.h"
#include "platform/ui/Font.h"

namespace platform {
class Application;
}

// Each engine or game module puts its systems into the application and registers the component types that
// content may name. Called once, in this order, before the boot scene is loaded.
// The screen and the render components; the window and the renderer come last, when anything is drawn.
void InstallWindowAndRender(platform::Application& app, const AppOptions& options);
void OpenWindowAndRenderer(platform::Application& app, const AppOptions& options);
void InstallInputAndUi(platform::Application& app, const AppOptions& options);
void InstallPhysics(platform::Application& app, const AppOptions& options);
void InstallAnimation(platform::Application& app, const AppOptions& options);
void InstallTimelineAndCameras(platform::Application& app, const AppOptions& options);
void InstallAudio(platform::Application& app, const AppOptions& options);
void InstallServices(platform::Application& app, const AppOptions& options);
void InstallGame(platform::Application& app, const AppOptions& options);

inline void InstallAllModules(platform::Application& app, const AppOptions& options) {
  // fontconfig reads its configuration on a worker while the window's GL driver loads.
  platform::Font::PrepareFontconfig();
  InstallWindowAndRender(app, options);
  InstallInputAndUi(app, options);
  InstallPhysics(app, options);
  InstallAnimation(app, options);
  InstallTimelineAndCameras(app, options);
  InstallAudio(app, options);
  InstallServices(app, options);
  InstallGame(app, options);
  // Last: an offscreen window is made on a worker thread, which must not meet the SDL set-up of the
  // modules above (audio, game controllers) on this one.
  OpenWindowAndRenderer(app, options);
}
