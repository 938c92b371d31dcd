#include <memory>
#include <string>

#include "app/modules/Modules.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/Screen.h"
#include "platform/window/Window.h"

// The screen, the window and the renderer. Render components are known to content in every run; a window
// opens only when something is to be seen: headless runs draw nothing unless --render asks for SDL's
// offscreen driver (a GLES context without a display).
void InstallWindowAndRender(platform::Application& /*app*/, const AppOptions& options) {
  using namespace platform;
  RegisterRenderTypes();
  Screen::SetDevice(options.screenWidth, options.screenHeight, options.screenDpi);
}

void OpenWindowAndRenderer(platform::Application& app, const AppOptions& options) {
  using namespace platform;
  const bool draw = !options.headless || options.render;
  if (!draw) {
    if (!options.screenshotFile.empty()) {
      Log::Warning(
          "--screenshot needs a rendered run (--render with --headless); no picture will be written");
    }
    return;
  }
  WindowSettings settings;
  settings.offscreen = options.headless;
  settings.width = options.screenWidth;
  settings.height = options.screenHeight;
  std::string error;
  // Offscreen, the GL driver loads on a worker while the boot scene and the first level are built; the
  // renderer takes the context over at its first frame, with its shader programs compiled meanwhile.
  std::shared_ptr<Window> window =
      Window::OpenInBackground(settings, &RenderSystem::PrepareInBackground, error);
  if (!window) {
    app.Quit(1, "cannot open the " + std::string(options.headless ? "offscreen " : "") + "window: " + error);
    return;
  }
  // The window system pumps the platform events before any other system's frame start; it shares the
  // window with the renderer, which needs its context until it has shut down.
  app.AddSystem<WindowSystem>(window);
  auto& render = app.AddSystem<RenderSystem>(window);
  if (!options.screenshotFile.empty())
    render.RequestScreenshot(options.screenshotFile, options.screenshotFrame);
}
