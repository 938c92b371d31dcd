#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Application.h"
#include "platform/render/Overlay.h"
#include "platform/render/Renderer.h"

namespace platform {

class Camera;
class Light;
class Texture;
class Window;

// Draws every frame: the light's shadow map, each enabled camera (lowest depth first) into a target of the
// Screen resolution times the active quality's render scale with its MSAA sample count, the resolve to a
// Screen-sized image, the 2D overlay passes on top, an optional screenshot, and the image shown scaled in
// the window. Needs the window's GL context for its whole life. One class in several files: RenderSystem.cpp
// (the frame, programs, the camera pass), RenderSystemTargets.cpp (render targets, resolve, screenshots),
// RenderSystemShadows.cpp (the shadow pass) and RenderSystemOverlay.cpp (the overlay pass).
class RenderSystem final : public EngineSystem {
 public:
  // A window still opening in the background (Window::OpenInBackground) is waited for at the first frame
  // drawn, or when the device's shadow-map cap is first asked for; a window that could not be opened then
  // ends the run with status 1.
  explicit RenderSystem(std::shared_ptr<Window> window);
  ~RenderSystem() override;
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  SystemOrder order() const override { return SystemOrder::Render; }
  void OnRender() override;

  // Writes a PNG of frame `frame` (Time::frameCount()); frame 0 means the last frame rendered, written when
  // the system shuts down.
  void RequestScreenshot(std::filesystem::path file, std::int64_t frame);
  bool screenshotWritten() const { return _screenshotWritten; }
  // Writes a last-frame picture now instead of at shut-down, so that its failure can still end the run.
  void FinishScreenshot();
  // What went wrong writing the picture; empty while none failed. A failure at a numbered frame also ends
  // the run with status 1.
  const std::string& screenshotError() const { return _screenshotError; }

  // The last finished image (3D and overlay), Screen-sized, rows bottom to top; null before the first frame.
  std::shared_ptr<Texture> ReadPixels();

  struct Stats {
    std::int32_t drawCalls = 0;
    std::int32_t shadowCasters = 0;
    glm::ivec2 sceneSize{0};  // the 3D target
    glm::ivec2 imageSize{0};  // the Screen-sized image
    std::int32_t samples = 0;
    std::int32_t shadowMapSize = 0;
    std::int32_t overlayQuads = 0;
    float slowMotionGrade = 0.f;  // 0 none, 1 the full grade
  };
  const Stats& stats() const { return _stats; }

  // How strongly the scene is graded at a time scale once it has settled: none at 1 and above, all of it
  // at 1/1200 and below, even steps of the logarithm between.
  static float SlowMotionGradeFor(float timeScale);
  // The grade a frame `unscaledDelta` seconds after one graded `current` shows on its way to `target`.
  static float EaseGrade(float current, float target, float unscaledDelta);
  // Whether the GL_RENDERER string names a renderer that rasterises on the CPU.
  static bool IsSoftwareRenderer(std::string_view glRenderer);
  // The shadow-map cap on such a renderer: a 4096 map costs it more than the rest of the frame, and every
  // texel is touched in memory (1536 in 16 bits: 4.5 MiB against 8 MiB at 2048, shadows as sharp to the eye;
  // at 1024 they blur and speckle on the bodies).
  static constexpr std::int32_t kSoftwareShadowmapCap = 1536;

  // The `prepare` of Window::OpenInBackground, on the window's worker: starts building the shader programs
  // a first frame draws with on a context sharing the window's, for the render system that the window is
  // then given to; its first frame waits only for a program it needs before that one is built.
  static void PrepareInBackground(Window& window);
  // Where PrepareInBackground keeps the driver's binaries of those programs, to read them back at the next
  // start instead of compiling; empty (the default) for no cache. Set before the window opens.
  static void SetProgramCache(std::filesystem::path folder);

 private:
  struct Program;
  struct Targets;
  struct PreparedPrograms;
  struct ShadowView {
    bool valid = false;
    glm::mat4 viewProjection{1.f};
    float texelWorld = 0.f;
    float depthRange = 1.f;
    glm::vec3 direction{0.f, 0.f, 1.f};
  };

  // The GL side of the renderer, once the window's context is current here; false when there is none.
  bool StartDevice();
  static std::int32_t ShadowmapCapFor(const std::string& renderer);
  static std::unique_ptr<Program> BuildProgram(int key);
  // The GL_RENDERER and GL_VERSION of the current context, which a cached binary must have been made by.
  static std::string CurrentDevice();
  // The program from the cache, else built and written to it (or appended to `deferred`, when given, for
  // the caller to write later).
  static std::unique_ptr<Program> LoadOrBuild(
      int key, const std::string& device,
      std::vector<std::pair<std::filesystem::path, std::string>>* deferred);
  // Builds every program the current light draws with, then releases the shader compiler and hands its
  // heap back if any program was compiled since the last release.
  void ReleaseCompilerOnceAllBuilt();
  // The program from its cached binary; null when there is none or it is stale or damaged.
  static std::unique_ptr<Program> LoadCachedProgram(int key, const std::string& device);
  // Programs built by PrepareInBackground, and the window whose contexts share them.
  static PreparedPrograms& Prepared();
  // This window's prepared program, once built; null when it is none of those.
  std::unique_ptr<Program> TakePrepared(int key);
  // Waits for the builder and forgets what was prepared for this window.
  void DropPrepared();
  void EnsureTargets();
  Program& ProgramFor(int key);  // built at first use
  Program& SurfaceProgram(bool skinned, bool lit, bool shadows);
  Program& ShadowProgram(bool skinned);
  void UploadFrameBlock(const Camera& camera);
  void DrawSky(const Camera& camera, const glm::mat4& viewProjection);
  void Collect(const Camera& camera);
  void RenderShadowMap(const Camera& camera, const Light& light);
  void RenderCamera(const Camera& camera, const Light* light);
  void DrawItem(const DrawItem& item, const Camera& camera, const glm::mat4& viewProjection,
                const Light* light);
  // Every skin of the collected draws into one buffer, a slot each, once per camera; draws bind their slot.
  void UploadSkins();
  void BindSkin(const std::vector<glm::mat4>* skin);
  void ResolveToImage();
  void DrawOverlay();
  void Present();
  bool WriteScreenshot(const std::filesystem::path& file);
  void ReadImage(std::vector<std::uint8_t>& rgba);

  std::shared_ptr<Window> _window;
  std::unique_ptr<Targets> _targets;
  std::map<int, std::unique_ptr<Program>> _programs;
  std::string _device;  // CurrentDevice(), read at the first program built here
  std::vector<platform::DrawItem> _items;
  std::vector<const platform::DrawItem*> _opaque;
  std::vector<const platform::DrawItem*> _blended;
  std::vector<Camera*> _cameras;
  ShadowView _shadow;
  OverlayBatch _overlay;
  std::uint32_t _overlayVao = 0;
  std::uint32_t _overlayVertices = 0;
  std::uint32_t _overlayIndices = 0;
  std::size_t _overlayIndexQuads = 0;
  std::uint32_t _bonesUbo = 0;
  std::vector<const std::vector<glm::mat4>*> _skins;  // this camera's, in slot order
  std::vector<glm::mat4> _skinStaging;
  std::uint32_t _frameUbo = 0;
  std::uint32_t _skyVao = 0;
  float _grade = 0.f;
  bool _fog = false;
  Stats _stats;
  std::filesystem::path _screenshotFile;
  std::int64_t _screenshotFrame = -1;
  bool _screenshotWritten = false;
  std::string _screenshotError;
  bool _framesRendered = false;
  bool _deviceStarted = false;
  bool _deviceFailed = false;
  int _glErrorsLogged = 0;
};

}  // namespace platform
