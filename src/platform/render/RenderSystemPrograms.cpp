#include "platform/render/internal/RenderSystemParts.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/render/Shaders.h"
#include "platform/window/Window.h"

namespace platform {

namespace {

// What a first frame of play draws with, in the order it draws: the shadow pass, each skinned or not, the
// lit surfaces with shadows, the sky and the overlay. The other variants are built at their first use.
constexpr int kFirstFrame[] = {
    kShadowPass, kShadowPass | kSkinned, kLit | kShadows, kSkinned | kLit | kShadows, kSky, kOverlay};

}  // namespace

// The first frame's programs, built on a context that shares the window's while the render system starts
// on the window's own, and taken one by one as its first frame needs them.
struct RenderSystem::PreparedPrograms {
  std::mutex mutex;
  std::condition_variable built;
  std::uint64_t window = 0;  // the serial of the window whose context shares them
  std::map<int, std::unique_ptr<Program>> ready;
  std::vector<int> pending;  // still to come from the builder

  void Publish(int key, std::unique_ptr<Program> program) {
    {
      const std::lock_guard lock(mutex);
      if (program) ready[key] = std::move(program);
      std::erase(pending, key);
    }
    built.notify_all();
  }
  // Nothing more comes: what is still pending is built where it is first needed.
  void Abandon() {
    {
      const std::lock_guard lock(mutex);
      pending.clear();
    }
    built.notify_all();
  }
};

RenderSystem::PreparedPrograms& RenderSystem::Prepared() {
  static PreparedPrograms prepared;
  return prepared;
}

void RenderSystem::PrepareInBackground(Window& window) {
  PreparedPrograms& prepared = Prepared();
  {
    const std::lock_guard lock(prepared.mutex);
    prepared.window = window.serial();
    prepared.ready.clear();
    prepared.pending.assign(std::begin(kFirstFrame), std::end(kFirstFrame));
  }
  // Built on a thread of their own, so that the window's context is handed over at once: the first frame
  // creates its targets and collects its draws meanwhile, and waits only for a program not built yet.
  const bool started = window.StartSharedWork([](bool contextCurrent) {
    // However this ends, the first frame is never left waiting for a program that will not come.
    struct AbandonAtExit {
      ~AbandonAtExit() { Prepared().Abandon(); }
    } abandon;
    if (!contextCurrent) {
      Log::Info("no shared GL context: shader programs are built at their first use");
      return;
    }
    for (const int key : kFirstFrame) {
      std::unique_ptr<Program> program = BuildProgram(key);
      // Finished before the other context binds it, as objects shared between contexts must be.
      glFinish();
      Prepared().Publish(key, std::move(program));
    }
  });
  if (!started) {
    for (const int key : kFirstFrame) prepared.Publish(key, BuildProgram(key));
  }
}

std::unique_ptr<RenderSystem::Program> RenderSystem::TakePrepared(int key) {
  PreparedPrograms& prepared = Prepared();
  std::unique_lock lock(prepared.mutex);
  if (!_window || prepared.window != _window->serial()) return nullptr;
  prepared.built.wait(lock,
                      [&] { return std::ranges::find(prepared.pending, key) == prepared.pending.end(); });
  auto found = prepared.ready.find(key);
  if (found == prepared.ready.end()) return nullptr;
  std::unique_ptr<Program> program = std::move(found->second);
  prepared.ready.erase(found);
  return program;
}

void RenderSystem::DropPrepared() {
  if (_window) _window->AwaitSharedWork();
  PreparedPrograms& prepared = Prepared();
  const std::lock_guard lock(prepared.mutex);
  if (!_window || prepared.window != _window->serial()) return;
  // Programs never taken live in the window's context and go with it.
  prepared.ready.clear();
  prepared.window = 0;
}

RenderSystem::Program& RenderSystem::ProgramFor(int key) {
  auto& slot = _programs[key];
  if (!slot) slot = TakePrepared(key);
  if (!slot) slot = BuildProgram(key);
  return *slot;
}

std::unique_ptr<RenderSystem::Program> RenderSystem::BuildProgram(int key) {
  auto program = std::make_unique<Program>();
  std::string defines;
  if (key & kSkinned) defines += "#define SKINNED\n";
  if (key & kLit) defines += "#define LIT\n";
  if (key & kShadows) defines += "#define SHADOWS\n";
  std::string vertex = std::string(shaders::kSkinning) + shaders::kSurfaceVertex;
  std::string fragment = std::string(shaders::kFrameFragment) + shaders::kSurfaceFragment;
  if (key & kShadowPass) {
    vertex = std::string(shaders::kSkinning) + shaders::kShadowVertex;
    fragment = shaders::kShadowFragment;
  } else if (key & kOverlay) {
    vertex = shaders::kOverlayVertex;
    fragment = shaders::kOverlayFragment;
  } else if (key & kSky) {
    vertex = shaders::kSkyVertex;
    fragment = std::string(shaders::kFrameFragment) + shaders::kSkyFragment;
  }
  std::string error;
  program->id = gl::BuildProgram(vertex, fragment, defines, error);
  if (!program->id) Log::Error("shader variant " + std::to_string(key) + ": " + error);
  program->Locate();
  return program;
}

}  // namespace platform
