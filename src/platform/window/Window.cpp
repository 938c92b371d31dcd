#include "platform/window/Window.h"

#include "platform/window/GlDriverModules.h"
#include "platform/window/GlesContextAttributes.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <SDL2/SDL.h>
#if !defined(__EMSCRIPTEN__)
#include <SDL2/SDL_egl.h>
#endif

#include "platform/core/Log.h"

namespace platform {

Window* Window::s_current = nullptr;

namespace {

// Leaves room for the desktop's panels and the window's frame.
constexpr float kDesktopFill = 0.9f;

glm::ivec2 WindowSizeFor(const WindowSettings& settings) {
  if (settings.offscreen) return {settings.width, settings.height};
  SDL_Rect usable{0, 0, settings.width, settings.height};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return {settings.width, settings.height};
  const float scale =
      std::min({1.f, kDesktopFill * static_cast<float>(usable.w) / static_cast<float>(settings.width),
                kDesktopFill * static_cast<float>(usable.h) / static_cast<float>(settings.height)});
  return {std::max(1, static_cast<int>(std::lround(static_cast<float>(settings.width) * scale))),
          std::max(1, static_cast<int>(std::lround(static_cast<float>(settings.height) * scale)))};
}

}  // namespace

// What the worker of OpenInBackground tells the waiting threads.
struct Window::Opening {
  WindowSettings settings;
  std::function<void(const Window&)> prepare;
  std::mutex mutex;
  std::condition_variable made;
  bool driverLoaded = false;  // the devices are known, or the window could not be made
  bool contextMade = false;   // the attempt is over: the context, the renderer's name and the error are set
  std::string error;
};

namespace {

// The renderer's name, read through SDL so that the window module needs no GL library of its own.
std::string RendererName() {
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "";
}

// Every device of EGL's device enumeration is a software one (none is when there is no enumeration).
bool OnlySoftwareEglDevices() {
#if defined(__EMSCRIPTEN__)
  return false;  // the browser's WebGL says nothing of its devices
#else
  const auto queryDevices =
      reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(SDL_GL_GetProcAddress("eglQueryDevicesEXT"));
  const auto queryString =
      reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(SDL_GL_GetProcAddress("eglQueryDeviceStringEXT"));
  if (!queryDevices || !queryString) return false;
  EGLDeviceEXT devices[16];
  EGLint count = 0;
  if (!queryDevices(16, devices, &count) || count <= 0) return false;
  for (EGLint i = 0; i < count; ++i) {
    const char* extensions = queryString(devices[i], EGL_EXTENSIONS);
    if (!extensions ||
        std::string_view(extensions).find("EGL_MESA_device_software") == std::string_view::npos)
      return false;
  }
  return true;
#endif
}

bool StartVideo(const WindowSettings& settings, std::string& error) {
  if (settings.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL video: ") + SDL_GetError();
    return false;
  }
  RequestGlesContextAttributes();
  return true;
}

}  // namespace

bool Window::Create(const WindowSettings& settings, std::string& error) {
  _windowSize = WindowSizeFor(settings);
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (!settings.offscreen) flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  _window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             _windowSize.x, _windowSize.y, flags);
  if (!_window) {
    error = std::string("SDL window: ") + SDL_GetError();
    return false;
  }
  // The driver is loaded with the window; whether it can only rasterise on the CPU is known before the
  // context is made.
  _onlySoftwareDevices = OnlySoftwareEglDevices();
  Publish(&Opening::driverLoaded);
  _context = SDL_GL_CreateContext(_window);
  if (!_context) {
    error = std::string("OpenGL ES 3.0 context: ") + SDL_GetError();
    SDL_DestroyWindow(_window);
    _window = nullptr;
    return false;
  }
  SDL_GL_MakeCurrent(_window, _context);
  PinGlDriverModules();
  _renderer = RendererName();
  // A desktop window waits for the display; offscreen frames go as fast as they are drawn.
  if (!settings.offscreen) SDL_GL_SetSwapInterval(1);
  return true;
}

void Window::LogOpened() const {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!_offscreen && driver && std::string_view(driver) == "offscreen") {
    Log::Warning("no display found: the window is drawn offscreen and nobody sees it");
  }
  Log::Info(std::string("window: ") + (driver ? driver : "?") + " video, " + std::to_string(_windowSize.x) +
            "x" + std::to_string(_windowSize.y) + (_offscreen ? " offscreen" : ""));
}

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, std::string& error) {
  if (s_current) {
    error = "a window is already open";
    return nullptr;
  }
  if (!StartVideo(settings, error)) return nullptr;
  std::unique_ptr<Window> window(new Window());
  window->_offscreen = settings.offscreen;
  window->_contentSize = {settings.width, settings.height};
  if (!window->Create(settings, error)) return nullptr;  // the destructor ends SDL's video again
  s_current = window.get();
  window->LogOpened();
  return window;
}

std::unique_ptr<Window> Window::OpenInBackground(const WindowSettings& settings,
                                                 std::function<void(const Window&)> prepare,
                                                 std::string& error) {
  if (!settings.offscreen) return Open(settings, error);
  if (s_current) {
    error = "a window is already open";
    return nullptr;
  }
  // SDL's video starts on this thread: its subsystem counts and hints are not to be shared with a worker.
  if (!StartVideo(settings, error)) return nullptr;
  std::unique_ptr<Window> window(new Window());
  window->_offscreen = true;
  window->_contentSize = {settings.width, settings.height};
  window->_openingState = std::make_unique<Opening>();
  window->_openingState->settings = settings;
  window->_openingState->prepare = std::move(prepare);
  window->_opening = SDL_CreateThread(&Window::MakeInBackground, "window", window.get());
  if (!window->_opening) {
    error = std::string("cannot start the window's thread: ") + SDL_GetError();
    return nullptr;
  }
  s_current = window.get();
  return window;
}

int Window::MakeInBackground(void* window) {
  auto& self = *static_cast<Window*>(window);
  Opening& state = *self._openingState;
  std::string failure;
  const bool made = self.Create(state.settings, failure);
  self.Publish(&Opening::contextMade, failure);
  if (!made) return 1;
  if (state.prepare) {
    try {
      state.prepare(self);
    } catch (const std::exception& e) {
      Log::Exception(e, "preparing the GL context");
    }
  }
  // Handed over: the waiting thread makes it current for itself.
  SDL_GL_MakeCurrent(self._window, nullptr);
  return 0;
}

bool Window::AwaitContext(std::string& error) {
  if (_opening) {
    SDL_WaitThread(_opening, nullptr);
    _opening = nullptr;
    if (_context) {
      SDL_GL_MakeCurrent(_window, _context);
      LogOpened();
    }
  }
  if (_context) return true;
  error = _openingState ? _openingState->error : "the window has no context";
  return false;
}

void Window::Publish(bool Opening::*reached, const std::string& error) {
  if (!_openingState) return;
  {
    const std::lock_guard lock(_openingState->mutex);
    // The end of the attempt also ends any wait for the driver.
    _openingState->driverLoaded = true;
    (*_openingState).*reached = true;
    if (!error.empty()) _openingState->error = error;
  }
  _openingState->made.notify_all();
}

void Window::WaitFor(bool Opening::*reached) const {
  if (!_openingState || !_opening) return;
  std::unique_lock lock(_openingState->mutex);
  _openingState->made.wait(lock, [&] { return (*_openingState).*reached; });
}

std::string Window::renderer() const {
  WaitFor(&Opening::contextMade);
  return _renderer;
}

bool Window::onlySoftwareDevices() const {
  WaitFor(&Opening::driverLoaded);
  return _onlySoftwareDevices;
}

Window::~Window() {
  if (_opening) SDL_WaitThread(_opening, nullptr);
  if (s_current == this) s_current = nullptr;
  if (_context) SDL_GL_DeleteContext(_context);
  if (_window) SDL_DestroyWindow(_window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 Window::drawableSize() const {
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(_window, &w, &h);
  return {std::max(w, 1), std::max(h, 1)};
}

glm::ivec4 Window::ContentViewport() const {
  const glm::ivec2 d = drawableSize();
  const float scale = std::min(static_cast<float>(d.x) / static_cast<float>(_contentSize.x),
                               static_cast<float>(d.y) / static_cast<float>(_contentSize.y));
  const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(_contentSize.x) * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(_contentSize.y) * scale)));
  return {(d.x - w) / 2, (d.y - h) / 2, w, h};
}

glm::vec2 Window::WindowToContent(glm::vec2 windowPoint) const {
  int ww = 0;
  int wh = 0;
  SDL_GetWindowSize(_window, &ww, &wh);
  const glm::ivec2 d = drawableSize();
  // Window units to drawable pixels (they differ on high-density desktops), then flip to bottom-left.
  const float px = windowPoint.x * static_cast<float>(d.x) / static_cast<float>(std::max(ww, 1));
  const float py =
      static_cast<float>(d.y) - windowPoint.y * static_cast<float>(d.y) / static_cast<float>(std::max(wh, 1));
  const glm::ivec4 v = ContentViewport();
  return {(px - static_cast<float>(v.x)) * static_cast<float>(_contentSize.x) / static_cast<float>(v.z),
          (py - static_cast<float>(v.y)) * static_cast<float>(_contentSize.y) / static_cast<float>(v.w)};
}

glm::vec2 Window::NormalizedToContent(glm::vec2 normalized) const {
  int ww = 0;
  int wh = 0;
  SDL_GetWindowSize(_window, &ww, &wh);
  return WindowToContent({normalized.x * static_cast<float>(ww), normalized.y * static_cast<float>(wh)});
}

void Window::SwapBuffers() {
  SDL_GL_SwapWindow(_window);
}

namespace {
struct ListenerEntry {
  int id;
  std::shared_ptr<WindowEvents::Listener> listener;
};
std::vector<ListenerEntry>& Listeners() {
  static std::vector<ListenerEntry> listeners;
  return listeners;
}
int g_nextListener = 1;
}  // namespace

int WindowEvents::AddListener(Listener listener) {
  const int id = g_nextListener++;
  Listeners().push_back({id, std::make_shared<Listener>(std::move(listener))});
  return id;
}

void WindowEvents::RemoveListener(int id) {
  std::erase_if(Listeners(), [id](const ListenerEntry& e) { return e.id == id; });
}

void WindowEvents::Dispatch(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    if (Application* app = Application::instance()) app->Quit(0);
  }
  // Listeners may add or remove listeners: go by index and hold each one while it runs.
  auto& listeners = Listeners();
  for (std::size_t i = 0; i < listeners.size(); ++i) {
    const std::shared_ptr<Listener> listener = listeners[i].listener;
    try {
      (*listener)(event);
    } catch (const std::exception& e) {
      Log::Exception(e, "window event listener");
    }
  }
}

void WindowSystem::OnFrameStart() {
  // While the worker is still making the window, SDL's video is its alone.
  if (!Window::current() || Window::current()->contextPending()) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) WindowEvents::Dispatch(event);
}

}  // namespace platform
