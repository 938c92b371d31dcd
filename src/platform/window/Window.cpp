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
#include <system_error>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if !defined(__EMSCRIPTEN__)
#include <SDL2/SDL_egl.h>
#endif

#include "platform/core/Log.h"

namespace platform {

Window* Window::s_current = nullptr;

namespace {

std::uint64_t g_windowsMade = 0;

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
  std::function<void(Window&)> prepare;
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

std::unique_ptr<Window> Window::Begin(const WindowSettings& settings, std::string& error) {
  if (s_current) {
    error = "a window is already open";
    return nullptr;
  }
  // SDL's video starts on this thread: its subsystem counts and hints are not to be shared with a worker.
  if (!StartVideo(settings, error)) return nullptr;
  std::unique_ptr<Window> window(new Window());
  window->_serial = ++g_windowsMade;
  window->_offscreen = settings.offscreen;
  window->_contentSize = {settings.width, settings.height};
  return window;
}

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, std::string& error) {
  std::unique_ptr<Window> window = Begin(settings, error);
  if (!window) return nullptr;
  if (!window->Create(settings, error)) return nullptr;  // the destructor ends SDL's video again
  window->MarkHandedOver();
  s_current = window.get();
  window->LogOpened();
  return window;
}

std::unique_ptr<Window> Window::OpenInBackground(const WindowSettings& settings,
                                                 std::function<void(Window&)> prepare, std::string& error) {
  if (!settings.offscreen) return Open(settings, error);
  std::unique_ptr<Window> window = Begin(settings, error);
  if (!window) return nullptr;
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
    MarkHandedOver();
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
  MarkHandedOver();  // closing unblocks shared work still waiting for the hand-over
  AwaitSharedWork();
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

#if !defined(__EMSCRIPTEN__)
// EGL through SDL's loader, so that the window module needs no EGL library of its own.
template <class Function>
Function Egl(const char* name) {
  return reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
}
#endif

// What a shared context is made from: the window's display, context and configuration, read where the
// window's context is current.
struct ShareSource {
  void* display = nullptr;
  void* context = nullptr;
  void* config = nullptr;
};

ShareSource CurrentShareSource() {
  ShareSource source;
#if !defined(__EMSCRIPTEN__)
  const auto currentDisplay = Egl<PFNEGLGETCURRENTDISPLAYPROC>("eglGetCurrentDisplay");
  const auto currentContext = Egl<PFNEGLGETCURRENTCONTEXTPROC>("eglGetCurrentContext");
  const auto queryContext = Egl<PFNEGLQUERYCONTEXTPROC>("eglQueryContext");
  const auto chooseConfig = Egl<PFNEGLCHOOSECONFIGPROC>("eglChooseConfig");
  const auto queryString = Egl<PFNEGLQUERYSTRINGPROC>("eglQueryString");
  if (!currentDisplay || !currentContext || !queryContext || !chooseConfig || !queryString) return {};
  const EGLDisplay display = currentDisplay();
  const EGLContext context = currentContext();
  const char* extensions = display != EGL_NO_DISPLAY ? queryString(display, EGL_EXTENSIONS) : nullptr;
  // Without a surface of its own it never competes for the window's, which one thread at a time may hold.
  if (context == EGL_NO_CONTEXT || !extensions ||
      std::string_view(extensions).find("EGL_KHR_surfaceless_context") == std::string_view::npos)
    return {};
  EGLint id = 0;
  EGLint found = 0;
  EGLConfig config = nullptr;
  if (!queryContext(display, context, EGL_CONFIG_ID, &id)) return {};
  const EGLint wanted[] = {EGL_CONFIG_ID, id, EGL_NONE};
  if (!chooseConfig(display, wanted, &config, 1, &found) || found != 1) return {};
  source = {display, context, config};
#endif
  return source;
}

// Makes a context sharing `source`'s objects and current on this thread without a surface; null when the
// driver will not.
void* MakeSharedContextCurrent(const ShareSource& source) {
#if defined(__EMSCRIPTEN__)
  (void)source;
  return nullptr;
#else
  const auto bindApi = Egl<PFNEGLBINDAPIPROC>("eglBindAPI");
  const auto createContext = Egl<PFNEGLCREATECONTEXTPROC>("eglCreateContext");
  const auto makeCurrent = Egl<PFNEGLMAKECURRENTPROC>("eglMakeCurrent");
  const auto destroyContext = Egl<PFNEGLDESTROYCONTEXTPROC>("eglDestroyContext");
  if (!source.context || !bindApi || !createContext || !makeCurrent || !destroyContext) return nullptr;
  if (!bindApi(EGL_OPENGL_ES_API)) return nullptr;  // the API is chosen per thread
  // The same version the window's context was asked for.
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  const EGLContext context = createContext(source.display, source.config, source.context, attributes);
  if (context == EGL_NO_CONTEXT) return nullptr;
  if (!makeCurrent(source.display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    destroyContext(source.display, context);
    return nullptr;
  }
  return context;
#endif
}

void ReleaseSharedContext(const ShareSource& source, void* context) {
#if !defined(__EMSCRIPTEN__)
  if (context) {
    Egl<PFNEGLMAKECURRENTPROC>("eglMakeCurrent")(source.display, EGL_NO_SURFACE, EGL_NO_SURFACE,
                                                 EGL_NO_CONTEXT);
    Egl<PFNEGLDESTROYCONTEXTPROC>("eglDestroyContext")(source.display, context);
  }
  // EGL's state of this thread goes with it, not at some later exit.
  if (const auto releaseThread = Egl<PFNEGLRELEASETHREADPROC>("eglReleaseThread")) releaseThread();
#if defined(__GLIBC__)
  // What the driver freed with the context sits in this thread's malloc arena, which glibc does not hand
  // back by itself: returned now, it is not carried into the first frame's peak.
  malloc_trim(0);
#endif
#else
  (void)source;
  (void)context;
#endif
}

}  // namespace

bool Window::StartSharedWork(std::function<void(bool contextCurrent)> work) {
  AwaitSharedWork();
  if (!_context || SDL_GL_GetCurrentContext() != _context) return false;
  const ShareSource source = CurrentShareSource();
  if (!source.context) return false;
  try {
    _sharedWork = std::thread([this, source, work = std::move(work)] {
      // Made here, so that the thread that holds the window's context does not wait for it, and only once
      // the context has been handed over: EGL makes one wait for the other.
      {
        std::unique_lock lock(_handOverMutex);
        _handOver.wait(lock, [&] { return _handedOver; });
      }
      void* context = MakeSharedContextCurrent(source);
      try {
        work(context != nullptr);
      } catch (const std::exception& e) {
        Log::Exception(e, "working on a shared GL context");
      }
      ReleaseSharedContext(source, context);
    });
  } catch (const std::system_error& e) {
    Log::Exception(e, "starting a thread for a shared GL context");
    return false;
  }
  return true;
}

void Window::AwaitSharedWork() {
  if (_sharedWork.joinable()) _sharedWork.join();
}

void Window::MarkHandedOver() {
  {
    const std::lock_guard lock(_handOverMutex);
    _handedOver = true;
  }
  _handOver.notify_all();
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
