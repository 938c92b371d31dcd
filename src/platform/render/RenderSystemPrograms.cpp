#include "platform/render/internal/RenderSystemParts.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/core/Log.h"
#include "platform/render/Light.h"
#include "platform/render/Shaders.h"
#include "platform/window/Window.h"

namespace platform {

namespace {

// What a first frame of play draws with, in the order it draws: the shadow pass, each skinned or not, the
// lit surfaces with shadows, the sky and the overlay. The rest that play draws with under the same light
// (the unlit surfaces of effects) is built on the render thread before the compiler is released.
constexpr int kPrepared[] = {
    kShadowPass, kShadowPass | kSkinned, kLit | kShadows, kSkinned | kLit | kShadows, kSky, kOverlay};

// Programs compiled from source since the compiler was last released, on any thread.
std::atomic<int> compiledSinceRelease{0};

// A program's sources: the shared text and the variant's defines.
struct ProgramSources {
  std::string vertex;
  std::string fragment;
  std::string defines;
};

ProgramSources SourcesFor(int key) {
  ProgramSources s;
  if (key & kSkinned) s.defines += "#define SKINNED\n";
  if (key & kLit) s.defines += "#define LIT\n";
  if (key & kShadows) s.defines += "#define SHADOWS\n";
  s.vertex = std::string(shaders::kSkinning) + shaders::kSurfaceVertex;
  s.fragment = std::string(shaders::kFrameFragment) + shaders::kSurfaceFragment;
  if (key & kShadowPass) {
    s.vertex = std::string(shaders::kSkinning) + shaders::kShadowVertex;
    s.fragment = shaders::kShadowFragment;
  } else if (key & kOverlay) {
    s.vertex = shaders::kOverlayVertex;
    s.fragment = shaders::kOverlayFragment;
  } else if (key & kSky) {
    s.vertex = shaders::kSkyVertex;
    s.fragment = std::string(shaders::kFrameFragment) + shaders::kSkyFragment;
  }
  return s;
}

std::filesystem::path& ProgramCacheFolder() {
  static std::filesystem::path folder;
  return folder;
}

// A cached program: this header, then the driver's binary. The hash covers the sources and the device,
// so a changed shader or driver never loads an old binary (the driver checks its own build as well).
struct CachedProgramHeader {
  char magic[8] = {'S', 'S', 'P', 'R', 'O', 'G', '1', '\0'};
  std::uint64_t hash = 0;
  std::uint32_t format = 0;
  std::uint32_t size = 0;
};

std::uint64_t Fnv1a(std::uint64_t hash, std::string_view text) {
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

std::uint64_t CacheHash(const ProgramSources& sources, const std::string& device) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const std::string* part : {&sources.vertex, &sources.fragment, &sources.defines, &device})
    hash = Fnv1a(Fnv1a(hash, *part), std::string_view("\0", 1));
  return hash;
}

std::filesystem::path CacheFile(int key) {
  return ProgramCacheFolder() / ("program-" + std::to_string(key) + ".bin");
}

// The driver's binary of a linked program with its header; empty when the driver gives none.
std::string CacheEntry(GLuint program, std::uint64_t hash) {
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) return {};
  CachedProgramHeader header;
  header.hash = hash;
  std::string entry(sizeof(header) + static_cast<std::size_t>(length), '\0');
  GLsizei written = 0;
  GLenum format = 0;
  glGetProgramBinary(program, length, &written, &format, entry.data() + sizeof(header));
  if (written <= 0) return {};
  header.format = format;
  header.size = static_cast<std::uint32_t>(written);
  std::memcpy(entry.data(), &header, sizeof(header));
  entry.resize(sizeof(header) + static_cast<std::size_t>(written));
  return entry;
}

// A torn file is harmless (the header and the driver's own checks refuse it), so it is written without
// flushing to disk, through a temporary file that replaces the old one.
void WriteCacheEntry(const std::filesystem::path& file, const std::string& entry) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(entry.data(), static_cast<std::streamsize>(entry.size()));
    if (!out) {
      Log::Info("shader program cache not written: " + temporary.string());
      return;
    }
  }
  std::filesystem::rename(temporary, file, error);
  if (error) Log::Info("shader program cache not written: " + file.string() + ": " + error.message());
}

}  // namespace

void RenderSystem::SetProgramCache(std::filesystem::path folder) {
  ProgramCacheFolder() = std::move(folder);
}

std::unique_ptr<RenderSystem::Program> RenderSystem::LoadCachedProgram(int key, const std::string& device) {
  std::ifstream in(CacheFile(key), std::ios::binary);
  if (!in) return nullptr;
  const std::string entry((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CachedProgramHeader expected;
  CachedProgramHeader header;
  if (entry.size() >= sizeof(header)) std::memcpy(&header, entry.data(), sizeof(header));
  const bool whole = entry.size() >= sizeof(header) &&
                     std::memcmp(header.magic, expected.magic, sizeof(header.magic)) == 0 &&
                     header.size == entry.size() - sizeof(header) &&
                     header.hash == CacheHash(SourcesFor(key), device);
  auto program = std::make_unique<Program>();
  if (whole) {
    program->id = glCreateProgram();
    glProgramBinary(program->id, header.format, entry.data() + sizeof(header),
                    static_cast<GLsizei>(header.size));
    GLint linked = GL_FALSE;
    glGetProgramiv(program->id, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      glDeleteProgram(program->id);
      program->id = 0;
    }
  }
  if (!program->id) {
    Log::Info("cached shader program " + std::to_string(key) + " is stale or damaged: built again");
    return nullptr;
  }
  program->Locate();
  return program;
}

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
    prepared.pending.assign(std::begin(kPrepared), std::end(kPrepared));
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
    const std::string device = CurrentDevice();
    std::vector<std::pair<std::filesystem::path, std::string>> toWrite;
    for (const int key : kPrepared) {
      std::unique_ptr<Program> program = LoadOrBuild(key, device, &toWrite);
      // Finished before the other context binds it, as objects shared between contexts must be.
      glFinish();
      Prepared().Publish(key, std::move(program));
    }
    for (const auto& [file, entry] : toWrite) {
      if (!entry.empty()) WriteCacheEntry(file, entry);
    }
  });
  if (!started) {
    // Here, on the window's own context: through the cache all the same.
    const std::string device = CurrentDevice();
    for (const int key : kPrepared) prepared.Publish(key, LoadOrBuild(key, device, nullptr));
  }
}

std::unique_ptr<RenderSystem::Program> RenderSystem::TakePrepared(int key) {
  PreparedPrograms& prepared = Prepared();
  std::unique_lock lock(prepared.mutex);
  if (!_window || prepared.window != _window->serial()) return nullptr;
  prepared.built.wait(lock, [&] {
    return std::find(prepared.pending.begin(), prepared.pending.end(), key) == prepared.pending.end();
  });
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
  if (!slot) {
    if (_device.empty()) _device = CurrentDevice();
    slot = LoadOrBuild(key, _device, nullptr);
  }
  return *slot;
}

std::string RenderSystem::CurrentDevice() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return std::string(renderer ? renderer : "") + "\n" + (version ? version : "");
}

std::unique_ptr<RenderSystem::Program> RenderSystem::LoadOrBuild(
    int key, const std::string& device,
    std::vector<std::pair<std::filesystem::path, std::string>>* deferred) {
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  const bool cached = formats > 0 && !ProgramCacheFolder().empty();
  std::unique_ptr<Program> program = cached ? LoadCachedProgram(key, device) : nullptr;
  if (program) return program;
  program = BuildProgram(key);
  if (cached && program->id) {
    std::string entry = CacheEntry(program->id, CacheHash(SourcesFor(key), device));
    if (deferred) {
      deferred->emplace_back(CacheFile(key), std::move(entry));
    } else if (!entry.empty()) {
      WriteCacheEntry(CacheFile(key), entry);
    }
  }
  return program;
}

void RenderSystem::ReleaseCompilerOnceAllBuilt() {
#if !defined(__EMSCRIPTEN__)
  // The driver's shader compiler keeps its library of built-in functions (about 7 MiB of heap on Mesa)
  // until it is released, and builds it again for the next program. So every program that a frame under
  // the current light can draw with is built (or taken from the builder) first; when none of them was
  // compiled, from the cache, the compiler never started and there is nothing to hand back. A browser
  // keeps its own compiler, and wasm memory never shrinks.
  const Light* light = Light::main();
  const bool shadows = light && light->shadows() != LightShadows::None;
  for (const bool skinned : {false, true}) {
    for (const bool lit : {false, true}) SurfaceProgram(skinned, lit, shadows);
    if (shadows) ShadowProgram(skinned);
  }
  ProgramFor(kSky);
  ProgramFor(kOverlay);
  if (compiledSinceRelease.exchange(0) == 0) return;
  glReleaseShaderCompiler();
#if defined(__GLIBC__)
  // free() keeps the pages in every thread's arena; hand them back.
  malloc_trim(0);
#endif
#endif
}

std::unique_ptr<RenderSystem::Program> RenderSystem::BuildProgram(int key) {
  auto program = std::make_unique<Program>();
  const ProgramSources sources = SourcesFor(key);
  std::string error;
  compiledSinceRelease.fetch_add(1);
  program->id = gl::BuildProgram(sources.vertex, sources.fragment, sources.defines, error);
  if (!program->id) Log::Error("shader variant " + std::to_string(key) + ": " + error);
  program->Locate();
  return program;
}

}  // namespace platform
