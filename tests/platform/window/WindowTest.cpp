#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/core/Application.h"
#include "platform/window/Window.h"

#include "platform/window/GlDriverModules.h"

using namespace platform;

namespace {

WindowSettings Offscreen(int width, int height) {
  WindowSettings settings;
  settings.offscreen = true;
  settings.width = width;
  settings.height = height;
  return settings;
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window = Window::Open(Offscreen(200, 200), error);
    ASSERT_TRUE(window) << error;
    PinGlDriverModules();
  }

  std::unique_ptr<Window> window;
};

// GL entry points through SDL, so that the window tests link no GL library.
template <class Function>
Function Gl(const char* name) {
  return reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
}
using CreateShader = unsigned int (*)(unsigned int);
using IsShader = unsigned char (*)(unsigned int);
using DeleteShader = void (*)(unsigned int);
constexpr unsigned int kVertexShader = 0x8B31;

// Work on the shared context runs on its own thread and makes objects the window's context sees; the
// window's context stays current where it was.
TEST_F(WindowTest, SharedWorkMakesObjectsTheWindowsContextSees) {
  SDL_GLContext mine = SDL_GL_GetCurrentContext();
  ASSERT_NE(mine, nullptr);
  std::thread::id workedOn;
  bool contextInWork = false;
  unsigned int shader = 0;
  ASSERT_TRUE(window->StartSharedWork([&](bool contextCurrent) {
    workedOn = std::this_thread::get_id();
    contextInWork = contextCurrent;
    if (contextCurrent) shader = Gl<CreateShader>("glCreateShader")(kVertexShader);
  }));
  window->AwaitSharedWork();
  EXPECT_NE(workedOn, std::this_thread::get_id());
  ASSERT_TRUE(contextInWork);
  ASSERT_NE(shader, 0u);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), mine);
  EXPECT_TRUE(Gl<IsShader>("glIsShader")(shader));
  Gl<DeleteShader>("glDeleteShader")(shader);
}

// Only where the window's context is current can a context share it; elsewhere nothing is started.
TEST_F(WindowTest, SharedWorkNeedsTheWindowsContextCurrent) {
  bool started = true;
  bool worked = false;
  std::thread elsewhere([&] { started = window->StartSharedWork([&](bool) { worked = true; }); });
  elsewhere.join();
  window->AwaitSharedWork();
  EXPECT_FALSE(started);
  EXPECT_FALSE(worked);
}

// Closing the window waits for work still running on its shared context.
TEST(WindowOpenTest, ClosingWaitsForSharedWork) {
  std::string error;
  auto window = Window::Open(Offscreen(16, 16), error);
  ASSERT_TRUE(window) << error;
  PinGlDriverModules();
  std::atomic<bool> finished = false;
  ASSERT_TRUE(window->StartSharedWork([&](bool) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    finished = true;
  }));
  window.reset();
  EXPECT_TRUE(finished);
}

// A portrait image in a square window sits in a centred column; points map into its pixels, origin at
// its bottom left, and the bars map outside it.
TEST_F(WindowTest, WindowPointsMapToContentPixels) {
  ASSERT_EQ(window->drawableSize(), glm::ivec2(200, 200));
  window->SetContentSize({50, 100});
  EXPECT_EQ(window->ContentViewport(), glm::ivec4(50, 0, 100, 200));
  const struct {
    glm::vec2 window;
    glm::vec2 content;
  } cases[] = {{{100.f, 100.f}, {25.f, 50.f}},   // centre
               {{50.f, 200.f}, {0.f, 0.f}},      // bottom left of the image
               {{150.f, 0.f}, {50.f, 100.f}},    // top right
               {{20.f, 100.f}, {-15.f, 50.f}}};  // on the left bar
  for (const auto& c : cases) {
    const glm::vec2 p = window->WindowToContent(c.window);
    EXPECT_NEAR(p.x, c.content.x, 1e-4f);
    EXPECT_NEAR(p.y, c.content.y, 1e-4f);
  }
  const glm::vec2 touch = window->NormalizedToContent({0.5f, 0.25f});
  EXPECT_NEAR(touch.x, 25.f, 1e-4f);
  EXPECT_NEAR(touch.y, 75.f, 1e-4f);
}

// The pump hands every event to the listeners in order, and a quit request ends the application.
TEST_F(WindowTest, PumpDeliversEventsAndQuits) {
  Application app;
  auto shared = std::shared_ptr<Window>(std::move(window));
  app.AddSystem<WindowSystem>(shared);
  std::vector<std::string> seen;
  const int first = WindowEvents::AddListener([&](const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN) seen.push_back("first " + std::to_string(e.key.keysym.sym));
  });
  const int second = WindowEvents::AddListener([&](const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN) seen.push_back("second");
    if (e.type == SDL_QUIT) seen.push_back("quit");
  });
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_a;
  SDL_PushEvent(&key);
  app.Frame();
  EXPECT_EQ(seen, (std::vector<std::string>{"first 97", "second"}));
  EXPECT_FALSE(app.quitRequested());

  WindowEvents::RemoveListener(first);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  app.Frame();
  EXPECT_EQ(seen.back(), "quit");
  EXPECT_TRUE(app.quitRequested());
  EXPECT_EQ(app.exitStatus(), 0);
  WindowEvents::RemoveListener(second);
}

TEST(WindowOpenTest, OnlyOneWindowAtATime) {
  const WindowSettings settings = Offscreen(32, 32);
  std::string error;
  auto first = Window::Open(settings, error);
  ASSERT_TRUE(first) << error;
  PinGlDriverModules();
  EXPECT_EQ(Window::current(), first.get());
  EXPECT_FALSE(Window::Open(settings, error));
  EXPECT_FALSE(error.empty());
  first.reset();
  EXPECT_EQ(Window::current(), nullptr);
}

// Offscreen, the window and its context are made on a worker, and `prepare` runs there with the context
// current. Until the hand-over the window is claimed but the pump leaves SDL's video alone; AwaitContext
// waits for `prepare` and makes the context current here, and the events wait for the next pump.
TEST(WindowOpenTest, OpeningInTheBackgroundHandsTheContextOver) {
  const WindowSettings settings = Offscreen(48, 32);
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  std::thread::id preparedOn;
  bool contextInPrepare = false;
  std::string error;
  std::shared_ptr<Window> window = Window::OpenInBackground(
      settings,
      [&](const Window&) {
        preparedOn = std::this_thread::get_id();
        contextInPrepare = SDL_GL_GetCurrentContext() != nullptr;
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return released; });
      },
      error);
  ASSERT_TRUE(window) << error;
  EXPECT_EQ(Window::current(), window.get());
  EXPECT_FALSE(Window::Open(settings, error));
  EXPECT_FALSE(window->renderer().empty());  // known once the context is made, while `prepare` still runs

  Application app;
  app.AddSystem<WindowSystem>(window);
  int keys = 0;
  const int listener = WindowEvents::AddListener([&](const SDL_Event& e) { keys += e.type == SDL_KEYDOWN; });
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  SDL_PushEvent(&key);
  app.Frame();
  EXPECT_TRUE(window->contextPending());
  EXPECT_EQ(keys, 0);

  {
    const std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();
  ASSERT_TRUE(window->AwaitContext(error)) << error;
  EXPECT_FALSE(window->contextPending());
  EXPECT_NE(preparedOn, std::this_thread::get_id());
  EXPECT_TRUE(contextInPrepare);
  EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
  EXPECT_EQ(window->drawableSize(), glm::ivec2(48, 32));
  app.Frame();
  EXPECT_EQ(keys, 1);
  WindowEvents::RemoveListener(listener);
}

}  // namespace
