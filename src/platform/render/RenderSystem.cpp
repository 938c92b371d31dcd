/*
 * Draws each frame from the enabled cameras, renderers and lights, and owns the GL objects this
 * takes. StartDevice must succeed before any drawing and may be put off until the first OnRender,
 * when the window's context is still being opened. For each camera OnRender collects the draw
 * items, uploads their bones and renders them; the item and skin lists are reused, so one camera
 * is finished before the next begins. The shadow map is made with the first camera only. Then the
 * scene is resolved, overlaid and presented.
 */
#include "platform/render/internal/RenderSystemParts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/GpuCache.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderQuality.h"
#include "platform/render/Texture.h"
#include "platform/window/Window.h"

namespace platform {

namespace {

// Blended modes test depth but do not write it, so they cannot hide each other. The mask stays as
// the last draw left it, and glClear obeys it, so it must be switched on again before depth is
// cleared. Additive leaves the target's alpha as it was, while Transparent accumulates coverage in
// it.
void SetBlend(RenderMode mode) {
  switch (mode) {
    case RenderMode::Opaque:
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
      break;
    case RenderMode::Transparent:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      break;
    case RenderMode::Additive:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      glDepthMask(GL_FALSE);
      break;
  }
}

// The grade at its full strength: most of the colour gone, a cool cast, and the edges of the view dark.
constexpr float kGradeDesaturation = 0.65f;
constexpr glm::vec3 kGradeTint{0.9f, 0.98f, 1.08f};
constexpr float kGradeVignette = 0.55f;
constexpr float kGradeEaseSeconds = 0.12f;  // time constant of the ease on real time

// Builds a colour matrix that blends each colour with its own brightness. The luma weights add up
// to 1, so greys keep their level before the tint. At amount 0 the matrix is the identity; at 1
// the red column starts with 0.2126 * 0.65 + 0.35 = 0.488, then takes the tint.
void SetGrade(FrameBlock& block, float amount, glm::ivec2 targetSize) {
  const glm::vec3 luma(0.2126f, 0.7152f, 0.0722f);
  const float d = kGradeDesaturation * amount;
  const glm::vec3 tint = glm::mix(glm::vec3(1.f), kGradeTint, amount);
  for (int column = 0; column < 3; ++column) {
    glm::vec3 c = luma[column] * d * glm::vec3(1.f);
    c[column] += 1.f - d;
    block.grade[column] = glm::vec4(c * tint, 0.f);
  }
  // At least one pixel each way, so the divisions below hold for an empty target.
  const glm::vec2 size = glm::max(glm::vec2(targetSize), glm::vec2(1.f));
  block.vignette = {kGradeVignette * amount, 1.f / size.x, 1.f / size.y, size.x / size.y};
}

}  // namespace

// Logarithmic, so each halving of time adds the same amount, about 0.098: a scale of 0.5 gives
// 0.098 and 0.1 gives 0.325. A stopped clock returns 1 before the division, and NaN counts as
// normal speed.
float RenderSystem::SlowMotionGradeFor(float timeScale) {
  if (!(timeScale < 1.f)) return 0.f;
  if (timeScale <= 1.f / 1200.f) return 1.f;
  return std::log(1.f / timeScale) / std::log(1200.f);
}

float RenderSystem::EaseGrade(float current, float target, float unscaledDelta) {
  // The exponential makes the ease independent of frame rate: two steps of 8 ms cover as much as
  // one of 16 ms, about 12% of the way. Real time is needed because scaled time stands still when
  // the game is stopped.
  const float step = 1.f - std::exp(-std::max(unscaledDelta, 0.f) / kGradeEaseSeconds);
  const float next = current + (target - current) * step;
  // Settle exactly, so an ungraded frame costs and shows nothing of the grade.
  return std::abs(target - next) < 1e-3f ? target : next;
}

bool RenderSystem::IsSoftwareRenderer(std::string_view glRenderer) {
  for (std::string_view name : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"}) {
    if (glRenderer.find(name) != std::string_view::npos) return true;
  }
  return false;
}

RenderSystem::RenderSystem(std::shared_ptr<Window> window)
    : _window(std::move(window)), _targets(std::make_unique<Targets>()) {
  // While the context is pending no GL call may be made, so only a cap source is registered. It
  // holds a bare window pointer, which `_window` keeps valid; StartDevice and the destructor drop
  // the source before that can end.
  if (_window && _window->contextPending()) {
    // The resolution scaler asks for the cap while content loads; only then is the device waited for, and
    // only for its driver when that can rasterise on the CPU alone.
    RenderQuality::SetDeviceShadowmapCapSource([window = _window.get()] {
      return window->onlySoftwareDevices() ? kSoftwareShadowmapCap : ShadowmapCapFor(window->renderer());
    });
    return;
  }
  StartDevice();
}

// Returns 0, meaning no limit, for hardware. Both the cap source and StartDevice may ask, so the
// message is logged only once per process.
std::int32_t RenderSystem::ShadowmapCapFor(const std::string& renderer) {
  if (!IsSoftwareRenderer(renderer)) return 0;
  static bool logged = false;
  if (!logged) {
    Log::Info("software renderer \"" + renderer + "\": shadow maps capped at " +
              std::to_string(kSoftwareShadowmapCap));
    logged = true;
  }
  return kSoftwareShadowmapCap;
}

// Can be called every frame: success and failure are both remembered, so the window is awaited and
// a failure reported just once.
bool RenderSystem::StartDevice() {
  if (_deviceStarted) return true;
  if (_deviceFailed) return false;
  if (_window) {
    std::string error;
    if (!_window->AwaitContext(error)) {
      _deviceFailed = true;
      // The source would ask a window that could not open, so it is dropped.
      RenderQuality::SetDeviceShadowmapCapSource({});
      if (Application* app = Application::instance()) {
        app->Quit(1, "cannot open the " + std::string(_window->offscreen() ? "offscreen " : "") +
                         "window: " + error);
      }
      return false;
    }
  }
  _deviceStarted = true;
  gl::AttachContext();
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (const std::int32_t cap = ShadowmapCapFor(name ? name : "")) {
    RenderQuality::SetDeviceShadowmapCap(cap);
  } else {
    // Hardware needs no cap, but a source still pending has to go; in the other branch the setter
    // drops it.
    RenderQuality::SetDeviceShadowmapCapSource({});
  }
  glGenBuffers(1, &_frameUbo);
  glBindBuffer(GL_UNIFORM_BUFFER, _frameUbo);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
  glGenVertexArrays(1, &_skyVao);
  glGenBuffers(1, &_bonesUbo);
  glBindBuffer(GL_UNIFORM_BUFFER, _bonesUbo);
  // Room for one skin to begin with; UploadSkins replaces the storage with one slot for each skin
  // in use.
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(SkinnedMeshRenderer::kMaxBones * sizeof(glm::mat4)),
               nullptr, GL_DYNAMIC_DRAW);
  glGenVertexArrays(1, &_overlayVao);
  glGenBuffers(1, &_overlayVertices);
  glGenBuffers(1, &_overlayIndices);
  // The vertex array records the index buffer and the attribute layout, so it must be bound before
  // them. It is unbound at the end so that later index-buffer binds do not change it.
  glBindVertexArray(_overlayVao);
  glBindBuffer(GL_ARRAY_BUFFER, _overlayVertices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _overlayIndices);
  const auto stride = static_cast<GLsizei>(sizeof(OverlayVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(OverlayVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(OverlayVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(OverlayVertex, colour)));
  glBindVertexArray(0);
  return true;
}

RenderSystem::~RenderSystem() {
  // Frame 0 stands for a screenshot at the end of the run, so it is written here, while the device
  // still exists. A positive frame that never came is reported as an error instead.
  if (_screenshotFrame == 0 && !_screenshotWritten && _screenshotError.empty()) {
    FinishScreenshot();
    if (!_screenshotError.empty()) Log::Error(_screenshotError);
  } else if (_screenshotFrame > 0 && !_screenshotWritten && _screenshotError.empty()) {
    Log::Error("no screenshot written: frame " + std::to_string(_screenshotFrame) +
               " was never rendered (the run ended at frame " + std::to_string(Time::frameCount()) + ")");
  }
  if (!_deviceStarted) {
    // Never drawn: the worker may still be preparing; what it prepared dies with the window's context.
    RenderQuality::SetDeviceShadowmapCapSource({});
    std::string ignored;
    if (_window && _window->contextPending()) _window->AwaitContext(ignored);
    DropPrepared();
    return;
  }
  DropPrepared();
  // GL objects are deleted while the context is alive: `_window` is a member and is released only
  // after this body.
  _targets->DestroyFramebuffers();
  _targets->DestroyShadow();
  for (auto& [key, program] : _programs) glDeleteProgram(program->id);
  glDeleteBuffers(1, &_bonesUbo);
  glDeleteBuffers(1, &_frameUbo);
  glDeleteVertexArrays(1, &_skyVao);
  glDeleteVertexArrays(1, &_overlayVao);
  glDeleteBuffers(1, &_overlayVertices);
  glDeleteBuffers(1, &_overlayIndices);
  // Meshes and textures still alive (cached assets) drop their device copies without GL from here on.
  gl::DetachContext();
}

RenderSystem::Program& RenderSystem::SurfaceProgram(bool skinned, bool lit, bool shadows) {
  // The shadow bit is set only together with the lit bit, so unlit surfaces do not get a second,
  // identical program.
  return ProgramFor((skinned ? kSkinned : 0) | (lit ? kLit : 0) | (lit && shadows ? kShadows : 0));
}

RenderSystem::Program& RenderSystem::ShadowProgram(bool skinned) {
  return ProgramFor(kShadowPass | (skinned ? kSkinned : 0));
}

void RenderSystem::Collect(const Camera& camera) {
  _items.clear();
  const std::uint32_t mask = camera.cullingMask();
  for (Renderer* r : Renderer::enabledRenderers()) {
    const std::int32_t layer = r->gameObject()->layer();
    // Layers outside 0 to 31 are skipped because such a shift is undefined. Layer 3 tests the bit
    // with value 8.
    if (layer < 0 || layer > 31 || !(mask & (1u << static_cast<unsigned>(layer)))) continue;
    r->CollectDraws(camera, _items);
  }
}

namespace {
constexpr std::size_t kSkinSlotMatrices = SkinnedMeshRenderer::kMaxBones;
constexpr GLsizeiptr kSkinSlotBytes = static_cast<GLsizeiptr>(kSkinSlotMatrices * sizeof(glm::mat4));
}  // namespace

// Gives each distinct skin one fixed-size slot in the bone buffer. Skins are compared by address,
// so several draws of the same skeleton share a slot.
void RenderSystem::UploadSkins() {
  _skins.clear();
  for (const auto& item : _items) {
    if (item.skin && std::find(_skins.begin(), _skins.end(), item.skin) == _skins.end())
      _skins.push_back(item.skin);
  }
  if (_skins.empty()) return;
  _skinStaging.resize(_skins.size() * kSkinSlotMatrices);
  for (std::size_t i = 0; i < _skins.size(); ++i) {
    // A skin with more matrices than a slot holds is cut off, so it cannot run into the next one.
    const std::size_t count = std::min(_skins[i]->size(), kSkinSlotMatrices);
    std::copy_n(_skins[i]->begin(), count,
                _skinStaging.begin() + static_cast<std::ptrdiff_t>(i * kSkinSlotMatrices));
  }
  // New storage each time, so the driver never waits for draws still reading the last frame's bones, and
  // one upload instead of one per draw and pass.
  glBindBuffer(GL_UNIFORM_BUFFER, _bonesUbo);
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(_skins.size()) * kSkinSlotBytes,
               _skinStaging.data(), GL_STREAM_DRAW);
}

// The skin must come from the items UploadSkins last saw, since its position in that list is its
// slot. The third skin, for example, starts at 2 * kSkinSlotBytes.
void RenderSystem::BindSkin(const std::vector<glm::mat4>* skin) {
  const auto slot = static_cast<GLintptr>(std::find(_skins.begin(), _skins.end(), skin) - _skins.begin());
  glBindBufferRange(GL_UNIFORM_BUFFER, kBonesBinding, _bonesUbo, slot * kSkinSlotBytes, kSkinSlotBytes);
}

void RenderSystem::DrawItem(const platform::DrawItem& item, const Camera& /*camera*/,
                            const glm::mat4& viewProjection, const Light* light) {
  const gl::GpuMesh* gpu = gl::Upload(*item.mesh);
  // Nothing is drawn for a mesh without a GPU copy or for a submesh it does not have.
  if (!gpu || static_cast<std::size_t>(item.subMesh) >= gpu->subMeshCount.size()) return;
  const Material& m = *item.material;
  // Both the item and the uploaded mesh must be skinned; otherwise the model matrix places the
  // mesh.
  const bool skinned = item.skin && gpu->skinned;
  const bool lit = m.lit();
  // Requires a light, which is why the shadow block below can use `light` without testing it
  // again.
  const bool shadows =
      lit && item.receiveShadows && _shadow.valid && light && light->shadows() != LightShadows::None;
  Program& p = SurfaceProgram(skinned, lit, shadows);
  glUseProgram(p.id);
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  if (skinned) {
    BindSkin(item.skin);
  } else {
    glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(item.model));
    // The inverse transpose keeps normals perpendicular under uneven scale: a scale of (2, 1, 1)
    // multiplies a normal's x by 0.5.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
  }
  glUniform4f(p.uvTransform, m.mainTextureScale().x, m.mainTextureScale().y, m.mainTextureOffset().x,
              m.mainTextureOffset().y);
  glUniform4fv(p.color, 1, glm::value_ptr(m.color()));
  glUniform1f(p.fogMode, !_fog ? 0.f : m.renderMode() == RenderMode::Additive ? 2.f : 1.f);
  if (lit) {
    // With no light the colour stays black, so the surface gets ambient light only; the direction
    // just has to be a valid unit vector.
    glm::vec3 direction(0.f, -1.f, 0.f);
    glm::vec3 colour(0.f);
    if (light) {
      direction = glm::normalize(light->transform()->rotation() * glm::vec3(0.f, 0.f, 1.f));
      colour = glm::vec3(light->color()) * light->intensity();
    }
    glUniform3fv(p.lightDirection, 1, glm::value_ptr(direction));
    glUniform3fv(p.lightColor, 1, glm::value_ptr(colour));
    glUniform3fv(p.ambientSky, 1, glm::value_ptr(RenderSettings::ambientSkyColor()));
    glUniform3fv(p.ambientGround, 1, glm::value_ptr(RenderSettings::ambientGroundColor()));
  }
  if (shadows) {
    glUniformMatrix4fv(p.lightViewProjection, 1, GL_FALSE, glm::value_ptr(_shadow.viewProjection));
    // Biases are given in shadow texels, so they keep fitting when the map's resolution or
    // coverage changes. A bias of 1 with texels of 0.02 units moves the sample by 0.02.
    glUniform1f(p.normalOffset, light->shadowNormalBias() * _shadow.texelWorld);
    const float texel = 1.f / static_cast<float>(_targets->shadowSize);
    glUniform2f(p.shadowTexel, texel, texel);
    glUniform1f(p.shadowStrength, std::clamp(light->shadowStrength(), 0.f, 1.f));
    // Divided by the depth range to match stored depth: 0.02 over a range of 50 is 0.0004.
    glUniform1f(p.shadowDepthBias, light->shadowBias() * _shadow.texelWorld / _shadow.depthRange);
    glUniform1i(p.softShadows, light->shadows() == LightShadows::Soft ? 1 : 0);
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, _targets->shadowMap);
  }
  glActiveTexture(GL_TEXTURE0 + kMainTextureUnit);
  // A material without a texture gets the white one, so the unit never keeps the previous draw's
  // texture.
  const Texture& texture = m.mainTexture() ? *m.mainTexture() : *Texture::white();
  glBindTexture(GL_TEXTURE_2D, gl::Upload(texture));

  SetBlend(m.renderMode());
  // Set both ways for each draw, because an earlier draw or the sky may have changed it.
  if (item.twoSided || m.doubleSided()) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
  }
  gl::Bind(*gpu);
  const auto s = static_cast<std::size_t>(item.subMesh);
  // With an index buffer bound, the pointer argument is a byte offset: a submesh starting at index
  // 36 begins at byte 144, with 4 bytes an index.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(gpu->subMeshCount[s]), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<std::uintptr_t>(gpu->subMeshStart[s]) * 4u));
  ++_stats.drawCalls;

  (void)0;
}

void RenderSystem::UploadFrameBlock(const Camera& camera) {
  FrameBlock block;
  block.skyZenith = glm::vec4(RenderSettings::skyZenithColor(), 1.f);
  block.skyHorizon = glm::vec4(RenderSettings::skyHorizonColor(), 1.f);
  block.skyNadir = glm::vec4(RenderSettings::skyNadirColor(), 1.f);
  block.eye = glm::vec4(camera.transform()->position(), 1.f);
  // DrawItem reads this flag, so the block has to be uploaded before the camera's first draw. Only
  // cameras that show the sky get fog.
  _fog = camera.clearFlags() == CameraClearFlags::Skybox;
  const float start = RenderSettings::fogStart();
  // Stores the inverse of the fog's length to spare the shader a division: from 10 to 60 it is
  // 0.02.
  block.fog = {start, 1.f / (RenderSettings::fogEnd() - start), _fog ? 1.f : 0.f, 0.f};
  SetGrade(block, _grade, _targets->scene.size);
  glBindBuffer(GL_UNIFORM_BUFFER, _frameUbo);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameBlock), &block);
  glBindBufferBase(GL_UNIFORM_BUFFER, kFrameBinding, _frameUbo);
}

void RenderSystem::DrawSky(const Camera& camera, const glm::mat4& viewProjection) {
  Program& p = ProgramFor(kSky);
  glUseProgram(p.id);
  // The inverse takes screen corners back to world space, which gives the view direction for each
  // pixel.
  const glm::mat4 inverse = glm::inverse(viewProjection);
  glUniformMatrix4fv(p.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
  glUniform3fv(p.eyePosition, 1, glm::value_ptr(camera.transform()->position()));
  SetBlend(RenderMode::Opaque);
  glDepthMask(GL_FALSE);  // at the far plane, behind everything; only the pixels nothing covers
  glDisable(GL_CULL_FACE);
  // The three vertices have no attributes, but a core profile still needs a vertex array bound to
  // draw them.
  glBindVertexArray(_skyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
  ++_stats.drawCalls;
}

void RenderSystem::RenderCamera(const Camera& camera, const Light* light) {
  Targets& t = *_targets;
  glBindFramebuffer(GL_FRAMEBUFFER, t.scene.fbo);
  glViewport(0, 0, t.scene.size.x, t.scene.size.y);
  // The clear below would leave depth untouched if the mask were still off.
  glDepthMask(GL_TRUE);
  UploadFrameBlock(camera);
  switch (camera.clearFlags()) {
    case CameraClearFlags::SolidColor: {
      const glm::vec4& bg = camera.backgroundColor();
      glClearColor(bg.r, bg.g, bg.b, 1.f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    }
    case CameraClearFlags::Depth:
    // Colour is not cleared: the sky fills what stays uncovered, and a depth-only camera draws
    // over the picture of the cameras before it.
    case CameraClearFlags::Skybox:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Nothing:
      break;
  }
  const glm::mat4 viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
  const Frustum frustum = camera.frustum();
  const glm::vec3 eye = camera.transform()->position();

  // Both lists point into `_items`, which must not change until the draws below are done.
  _opaque.clear();
  _blended.clear();
  for (const auto& item : _items) {
    // Skinned items are not culled, because their bones, not the model matrix, decide where the
    // vertices end up.
    if (!item.skin && !frustum.Intersects(item.mesh->bounds().Transformed(item.model))) continue;
    (item.material->renderMode() == RenderMode::Opaque ? _opaque : _blended).push_back(&item);
  }
  std::sort(_opaque.begin(), _opaque.end(), platform::OpaqueDrawsBefore);
  // Blended draws go back to front after their order.
  InsertionSort(_blended, [&](const platform::DrawItem* a, const platform::DrawItem* b) {
    // Distance decides only between draws of equal sorting order and queue, so an item of order 1
    // covers one of order 0 even when it is farther away.
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    if (a->material->renderQueue() != b->material->renderQueue())
      return a->material->renderQueue() < b->material->renderQueue();
    return glm::distance(a->sortPoint, eye) > glm::distance(b->sortPoint, eye);
  });

  glEnable(GL_DEPTH_TEST);
  // Less-or-equal lets the sky at the far plane pass where depth still has its cleared value.
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CW);  // front faces run clockwise in the left-handed world
  glCullFace(GL_BACK);
  // Opaque draws go first so the sky shades only the pixels left over; blended draws come last
  // because they need the finished background.
  for (const auto* item : _opaque) DrawItem(*item, camera, viewProjection, light);
  if (camera.clearFlags() == CameraClearFlags::Skybox) DrawSky(camera, viewProjection);
  for (const auto* item : _blended) DrawItem(*item, camera, viewProjection, light);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void RenderSystem::Present() {
  if (!_window || _window->offscreen()) return;
  Targets& t = *_targets;
  _window->SetContentSize(t.image.size);
  const glm::ivec4 v = _window->ContentViewport();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  const glm::ivec2 d = _window->drawableSize();
  glViewport(0, 0, d.x, d.y);
  // Clears the whole drawable, so that any area outside the content viewport is black and not left
  // from an older frame.
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.image.fbo);
  // The viewport holds x, y, width and height, while the blit wants two corners. Linear filtering
  // covers the case where the sizes differ.
  glBlitFramebuffer(0, 0, t.image.size.x, t.image.size.y, v.x, v.y, v.x + v.z, v.y + v.w, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  _window->SwapBuffers();
}

void RenderSystem::OnRender() {
  if (!StartDevice() || !gl::ready()) return;
  _stats = Stats{};
  EnsureTargets();
  Targets& t = *_targets;
  _stats.sceneSize = t.scene.size;
  _stats.imageSize = t.image.size;
  _stats.samples = t.scene.samples;
  _stats.shadowMapSize = t.shadowSize;
  _grade = EaseGrade(_grade, SlowMotionGradeFor(Time::timeScale()), Time::unscaledDeltaTime());
  _stats.slowMotionGrade = _grade;
  if (_window) _window->SetContentSize(t.image.size);

  _cameras = Camera::allCameras();
  // Lower depth renders first, so cameras of higher depth draw on top.
  InsertionSort(_cameras, [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
  Light* light = Light::main();

  // Cleared once before all cameras, since a camera may keep the colour or depth it finds.
  glBindFramebuffer(GL_FRAMEBUFFER, t.scene.fbo);
  glViewport(0, 0, t.scene.size.x, t.scene.size.y);
  glDepthMask(GL_TRUE);
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Stops last frame's map from being used when no shadow pass runs in this one.
  _shadow.valid = false;
  bool first = true;
  for (Camera* camera : _cameras) {
    Collect(*camera);
    UploadSkins();
    // One shadow map a frame, fitted to the first camera's view.
    if (first && light && light->shadows() != LightShadows::None) RenderShadowMap(*camera, *light);
    first = false;
    RenderCamera(*camera, light);
  }
  ResolveToImage();
  DrawOverlay();
  const bool firstFrame = !_framesRendered;
  _framesRendered = true;

  // Taken after the overlay is drawn and before the buffers are swapped.
  if (_screenshotFrame > 0 && !_screenshotWritten && Time::frameCount() == _screenshotFrame) {
    _screenshotWritten = WriteScreenshot(_screenshotFile);
  }
  Present();
  if (firstFrame) {
    // Start-up ends when the first picture is really drawn, not merely queued; the line marks that moment
    // for whoever measures it.
    glFinish();
    Log::Info("render: first frame finished");
  }

  // Checks for one error a frame and falls silent after eight, so a fault repeated every frame
  // does not flood the log.
  if (_glErrorsLogged < 8) {
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
      Log::Error("GL error 0x" +
                 [&] {
                   char buf[16];
                   std::snprintf(buf, sizeof(buf), "%04x", error);
                   return std::string(buf);
                 }() +
                 " in frame " + std::to_string(Time::frameCount()));
      ++_glErrorsLogged;
    }
  }
}

}  // namespace platform
