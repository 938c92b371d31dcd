#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <glm/glm.hpp>

#include "platform/core/Application.h"

union SDL_Event;
struct SDL_Thread;
struct SDL_Window;

namespace platform {

struct WindowSettings {
  // SDL's offscreen video driver: a GLES context without any display (headless rendering).
  bool offscreen = false;
  // The size of the emulated screen; a desktop window shows it scaled down to fit the desktop.
  std::int32_t width = 1080;
  std::int32_t height = 2340;
  std::string title = "Slowstrike";
};

// The SDL window with its OpenGL ES 3.0 context. One at a time; the context is current on the main thread
// from Open (or AwaitContext) until the window is destroyed.
class Window {
 public:
  // Null with `error` set when SDL's video, the window or the context cannot be had.
  static std::unique_ptr<Window> Open(const WindowSettings& settings, std::string& error);
  // As Open, but an offscreen window and its context are made on a worker thread, so that the GL driver
  // loads while the caller builds its content. `prepare` then runs on that thread with the context current
  // (work the first frame would otherwise do); the context is handed to the caller's thread by
  // AwaitContext, and no other thread touches it before. A desktop window is opened at once, as by Open
  // (SDL wants it made on the main thread), and `prepare` is not run. Null with `error` set when SDL's
  // video or the thread cannot be had; a window or context that cannot be made is reported by AwaitContext.
  static std::unique_ptr<Window> OpenInBackground(const WindowSettings& settings,
                                                  std::function<void(Window&)> prepare, std::string& error);
  ~Window();

  // Whether the context is still being made (or prepared) on the worker.
  bool contextPending() const { return _opening != nullptr; }
  // Waits for the worker and makes the context current on this thread; false with `error` set when the
  // window or its context could not be made. True at once for a window opened by Open.
  bool AwaitContext(std::string& error);
  // The context's GL_RENDERER string; waits until the worker has made the context (not for `prepare`).
  // Empty when the context could not be made.
  std::string renderer() const;
  // Whether every EGL device the driver offers rasterises on the CPU, so that the context's renderer will
  // too; waits only until the driver has loaded, before the context is made. False when it cannot be told.
  bool onlySoftwareDevices() const;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  static Window* current() { return s_current; }
  // Different for every window the process opens, where an address may be reused.
  std::uint64_t serial() const { return _serial; }

  bool offscreen() const { return _offscreen; }
  // Size of the window's own framebuffer in pixels.
  glm::ivec2 drawableSize() const;
  // Size of the image the window shows (the Screen target); the renderer tells it every frame.
  void SetContentSize(glm::ivec2 size) { _contentSize = size; }
  glm::ivec2 contentSize() const { return _contentSize; }
  // Where the content is shown: the largest rectangle of its aspect centred in the drawable area, in
  // drawable pixels with the origin at the bottom left (x, y, width, height).
  glm::ivec4 ContentViewport() const;
  // A point in SDL window coordinates (origin top left) to content pixels (origin bottom left). Points on
  // the bars beside the content map outside 0..size.
  glm::vec2 WindowToContent(glm::vec2 windowPoint) const;
  // A touch position as SDL gives it (0..1 across the window, origin top left) to content pixels.
  glm::vec2 NormalizedToContent(glm::vec2 normalized) const;

  void SwapBuffers();
  SDL_Window* sdlWindow() const { return _window; }

  // Runs `work` on a thread of its own with a second context current there, one that shares this window's
  // programs, buffers and textures (not its vertex arrays or framebuffers) and has no surface, so that it
  // can build objects while the window's context draws elsewhere. Call it where the window's context is
  // current. False, and `work` not run, when the driver cannot share without a surface or there is no
  // thread; `work` is told false, and must not touch GL, when the context itself cannot be made. The window
  // waits for it in AwaitSharedWork or when it closes. The second context is made once this window's context
  // is current where it is used (after AwaitContext), since EGL lets the two makings hold each other up.
  bool StartSharedWork(std::function<void(bool contextCurrent)> work);
  void AwaitSharedWork();

 private:
  // A window not yet made: no other open, SDL's video started, its serial and sizes set.
  static std::unique_ptr<Window> Begin(const WindowSettings& settings, std::string& error);
  struct Opening;
  Window() = default;
  // Makes the SDL window and its context, current on the calling thread; false with `error` set.
  bool Create(const WindowSettings& settings, std::string& error);
  void LogOpened() const;
  // Tells the waiting threads that the worker got this far (`Opening::driverLoaded` or `contextMade`).
  void Publish(bool Opening::*reached, const std::string& error = {});
  void WaitFor(bool Opening::*reached) const;
  // The worker's body. An SDL thread, which frees what SDL keeps for it (its current context, its error).
  static int MakeInBackground(void* window);
  // The context is with the thread that uses it (or the window closes): shared work may start.
  void MarkHandedOver();

  static Window* s_current;
  SDL_Window* _window = nullptr;
  void* _context = nullptr;
  bool _offscreen = false;
  glm::ivec2 _contentSize{1, 1};
  glm::ivec2 _windowSize{1, 1};
  std::unique_ptr<Opening> _openingState;  // what the worker reports, while it is making the context
  SDL_Thread* _opening = nullptr;
  std::string _renderer;
  bool _onlySoftwareDevices = false;
  std::thread _sharedWork;
  std::mutex _handOverMutex;
  std::condition_variable _handOver;
  bool _handedOver = false;
  std::uint64_t _serial = 0;
};

// The platform events of the frame. The window system pumps SDL once at the start of every frame and hands
// each event to the listeners, in the order they were added, before any other system's frame start; input
// and UI read their events here and never pump SDL themselves. A quit request also ends the application.
class WindowEvents {
 public:
  using Listener = std::function<void(const SDL_Event&)>;
  static int AddListener(Listener listener);
  static void RemoveListener(int id);
  // Hands one event to the listeners (the pump does this; tests may too).
  static void Dispatch(const SDL_Event& event);
};

// Pumps the SDL events at the start of every frame (see WindowEvents). Keeps the window open as long as
// it lives (others, such as the renderer, may share it).
class WindowSystem final : public EngineSystem {
 public:
  explicit WindowSystem(std::shared_ptr<Window> window) : _window(std::move(window)) {}
  SystemOrder order() const override { return SystemOrder::Window; }
  void OnFrameStart() override;

 private:
  std::shared_ptr<Window> _window;
};

}  // namespace platform
