#include "platform/render/RenderSystem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Gl.h"
#include "platform/render/GpuCache.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderQuality.h"
#include "platform/render/Screen.h"
#include "platform/render/Shaders.h"
#include "platform/render/Texture.h"
#include "platform/window/Window.h"

namespace platform {

namespace {

constexpr GLuint kBonesBinding = 0;
constexpr GLint kMainTextureUnit = 0;
constexpr GLint kShadowUnit = 1;
// Casters this far behind the shadowed slice (towards the light) still cast into it.
constexpr float kShadowCasterReach = 40.f;

enum ProgramBits { kSkinned = 1, kLit = 2, kShadows = 4, kShadowPass = 8, kOverlay = 16 };

glm::ivec2 Scaled(glm::ivec2 size, float scale) {
  return {std::max(1, static_cast<int>(std::ceil(static_cast<float>(size.x) * scale - 1e-3f))),
          std::max(1, static_cast<int>(std::ceil(static_cast<float>(size.y) * scale - 1e-3f)))};
}

GLuint MakeRenderbuffer(GLenum format, glm::ivec2 size, GLsizei samples) {
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  if (samples > 1) {
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, size.x, size.y);
  } else {
    glRenderbufferStorage(GL_RENDERBUFFER, format, size.x, size.y);
  }
  return rb;
}

// A framebuffer with a colour and (optionally) a depth renderbuffer.
struct Framebuffer {
  GLuint fbo = 0;
  GLuint color = 0;
  GLuint depth = 0;
  glm::ivec2 size{0};
  GLsizei samples = 1;

  bool Create(glm::ivec2 s, GLsizei sampleCount, bool withDepth) {
    size = s;
    samples = sampleCount;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    color = MakeRenderbuffer(GL_RGBA8, s, samples);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    if (withDepth) {
      depth = MakeRenderbuffer(GL_DEPTH_COMPONENT24, s, samples);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  void Destroy() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteRenderbuffers(1, &color);
    if (depth) glDeleteRenderbuffers(1, &depth);
    *this = Framebuffer{};
  }
};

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

// The six planes of a view-projection (normals inwards).
std::array<glm::vec4, 6> FrustumPlanes(const glm::mat4& m) {
  const glm::mat4 t = glm::transpose(m);
  std::array<glm::vec4, 6> p = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  for (auto& plane : p) plane /= glm::length(glm::vec3(plane));
  return p;
}

// Stable and allocation-free (std::stable_sort takes a buffer from the heap); the lists are short.
template <class T, class Less>
void InsertionSort(std::vector<T>& v, Less less) {
  for (std::size_t i = 1; i < v.size(); ++i) {
    T value = v[i];
    std::size_t j = i;
    for (; j > 0 && less(value, v[j - 1]); --j) v[j] = v[j - 1];
    v[j] = value;
  }
}

bool Outside(const std::array<glm::vec4, 6>& planes, const Bounds& b) {
  for (const auto& p : planes) {
    const glm::vec3 n(p);
    const float r = glm::dot(glm::abs(n), b.extents);
    if (glm::dot(n, b.center) + p.w < -r) return true;
  }
  return false;
}

}  // namespace

struct RenderSystem::Program {
  GLuint id = 0;
  GLint model = -1, normalMatrix = -1, viewProjection = -1, uvTransform = -1, color = -1;
  GLint lightDirection = -1, lightColor = -1, ambientSky = -1, ambientGround = -1;
  GLint lightViewProjection = -1, normalOffset = -1, shadowTexel = -1, shadowStrength = -1,
        shadowDepthBias = -1, softShadows = -1;

  void Locate() {
    auto at = [&](const char* name) { return glGetUniformLocation(id, name); };
    model = at("uModel");
    normalMatrix = at("uNormalMatrix");
    viewProjection = at("uViewProjection");
    uvTransform = at("uUvTransform");
    color = at("uColor");
    lightDirection = at("uLightDirection");
    lightColor = at("uLightColor");
    ambientSky = at("uAmbientSky");
    ambientGround = at("uAmbientGround");
    lightViewProjection = at("uLightViewProjection");
    normalOffset = at("uNormalOffset");
    shadowTexel = at("uShadowTexel");
    shadowStrength = at("uShadowStrength");
    shadowDepthBias = at("uShadowDepthBias");
    softShadows = at("uSoftShadows");
    glUseProgram(id);
    if (GLint t = at("uMainTexture"); t >= 0) glUniform1i(t, kMainTextureUnit);
    if (GLint t = at("uShadowMap"); t >= 0) glUniform1i(t, kShadowUnit);
    if (GLint t = at("uTexture"); t >= 0) glUniform1i(t, kMainTextureUnit);
    const GLuint bones = glGetUniformBlockIndex(id, "Bones");
    if (bones != GL_INVALID_INDEX) glUniformBlockBinding(id, bones, kBonesBinding);
  }
};

struct RenderSystem::Targets {
  Framebuffer scene;    // the 3D target, multisampled and scaled as the quality says
  Framebuffer resolve;  // single-sampled copy of a multisampled, scaled scene before scaling
  Framebuffer image;    // Screen-sized: the scene resolved and scaled, then the overlay
  bool sceneIsImage = false;
  GLuint shadowFbo = 0;
  GLuint shadowMap = 0;
  std::int32_t shadowSize = 0;
  std::uint64_t screenVersion = 0;
  std::int32_t msaa = 0;
  float renderScale = 0.f;

  void DestroyFramebuffers() {
    if (!sceneIsImage) scene.Destroy();
    resolve.Destroy();
    image.Destroy();
    scene = Framebuffer{};
    sceneIsImage = false;
  }
  void DestroyShadow() {
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowMap) glDeleteTextures(1, &shadowMap);
    shadowFbo = shadowMap = 0;
    shadowSize = 0;
  }
};

RenderSystem::RenderSystem(std::shared_ptr<Window> window) : _window(std::move(window)) {
  gl::AttachContext();
  _targets = std::make_unique<Targets>();
  glGenBuffers(1, &_bonesUbo);
  glBindBuffer(GL_UNIFORM_BUFFER, _bonesUbo);
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(SkinnedMeshRenderer::kMaxBones * sizeof(glm::mat4)),
               nullptr, GL_DYNAMIC_DRAW);
  glGenVertexArrays(1, &_overlayVao);
  glGenBuffers(1, &_overlayVertices);
  glGenBuffers(1, &_overlayIndices);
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
}

RenderSystem::~RenderSystem() {
  if (_screenshotFrame == 0 && !_screenshotWritten && _screenshotError.empty()) {
    FinishScreenshot();
    if (!_screenshotError.empty()) Log::Error(_screenshotError);
  } else if (_screenshotFrame > 0 && !_screenshotWritten && _screenshotError.empty()) {
    Log::Error("no screenshot written: frame " + std::to_string(_screenshotFrame) +
               " was never rendered (the run ended at frame " + std::to_string(Time::frameCount()) + ")");
  }
  _targets->DestroyFramebuffers();
  _targets->DestroyShadow();
  for (auto& [key, program] : _programs) glDeleteProgram(program->id);
  glDeleteBuffers(1, &_bonesUbo);
  glDeleteVertexArrays(1, &_overlayVao);
  glDeleteBuffers(1, &_overlayVertices);
  glDeleteBuffers(1, &_overlayIndices);
  // Meshes and textures still alive (cached assets) drop their device copies without GL from here on.
  gl::DetachContext();
}

void RenderSystem::FinishScreenshot() {
  if (_screenshotFrame == 0 && !_screenshotWritten && _screenshotError.empty() && _framesRendered) {
    _screenshotWritten = WriteScreenshot(_screenshotFile);
  }
}

void RenderSystem::RequestScreenshot(std::filesystem::path file, std::int64_t frame) {
  _screenshotFile = std::move(file);
  _screenshotFrame = frame;
  _screenshotWritten = false;
}

void RenderSystem::EnsureTargets() {
  Targets& t = *_targets;
  const RenderQuality& quality = *RenderQuality::active();
  GLint maxSamples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  const std::int32_t msaa = std::clamp(quality.msaaSampleCount(), 1, std::max(maxSamples, 1));
  if (t.screenVersion != Screen::version() || t.msaa != msaa || t.renderScale != quality.renderScale()) {
    t.DestroyFramebuffers();
    t.screenVersion = Screen::version();
    t.msaa = msaa;
    t.renderScale = quality.renderScale();
    const glm::ivec2 screen(Screen::width(), Screen::height());
    const glm::ivec2 sceneSize = Scaled(screen, t.renderScale);
    bool ok = t.image.Create(screen, 1, true);
    if (msaa == 1 && sceneSize == screen) {
      t.scene = t.image;
      t.sceneIsImage = true;
    } else {
      ok = t.scene.Create(sceneSize, msaa, true) && ok;
      if (msaa > 1 && sceneSize != screen) ok = t.resolve.Create(sceneSize, 1, false) && ok;
    }
    if (!ok)
      Log::Error("render targets of " + std::to_string(screen.x) + "x" + std::to_string(screen.y) +
                 " are incomplete");
  }
  const std::int32_t shadowSize = quality.mainLightShadowmapResolution();
  if (t.shadowSize != shadowSize) {
    t.DestroyShadow();
    t.shadowSize = shadowSize;
    glGenTextures(1, &t.shadowMap);
    glBindTexture(GL_TEXTURE_2D, t.shadowMap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &t.shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.shadowMap, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Log::Error("shadow map of " + std::to_string(shadowSize) + " pixels is incomplete");
    }
  }
}

RenderSystem::Program& RenderSystem::ProgramFor(int key) {
  auto& slot = _programs[key];
  if (slot) return *slot;
  slot = std::make_unique<Program>();
  std::string defines;
  if (key & kSkinned) defines += "#define SKINNED\n";
  if (key & kLit) defines += "#define LIT\n";
  if (key & kShadows) defines += "#define SHADOWS\n";
  const char* vertex = shaders::kSurfaceVertex;
  const char* fragment = shaders::kSurfaceFragment;
  if (key & kShadowPass) {
    vertex = shaders::kShadowVertex;
    fragment = shaders::kShadowFragment;
  } else if (key & kOverlay) {
    vertex = shaders::kOverlayVertex;
    fragment = shaders::kOverlayFragment;
  }
  std::string error;
  slot->id = gl::BuildProgram(std::string(shaders::kSkinning) + vertex, fragment, defines, error);
  if (!slot->id) Log::Error("shader variant " + std::to_string(key) + ": " + error);
  slot->Locate();
  return *slot;
}

RenderSystem::Program& RenderSystem::SurfaceProgram(bool skinned, bool lit, bool shadows) {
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
    if (layer < 0 || layer > 31 || !(mask & (1u << static_cast<unsigned>(layer)))) continue;
    r->CollectDraws(camera, _items);
  }
}

void RenderSystem::UploadSkin(const std::vector<glm::mat4>& skin) {
  glBindBuffer(GL_UNIFORM_BUFFER, _bonesUbo);
  const std::size_t count = std::min(skin.size(), SkinnedMeshRenderer::kMaxBones);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(glm::mat4)), skin.data());
  glBindBufferBase(GL_UNIFORM_BUFFER, kBonesBinding, _bonesUbo);
}

void RenderSystem::RenderShadowMap(const Camera& camera, const Light& light) {
  Targets& t = *_targets;
  _shadow.valid = false;
  const float distance = std::min(RenderQuality::active()->shadowDistance(),
                                  std::max(camera.farClipPlane(), camera.nearClipPlane() + 0.1f));
  // The slice of the view that gets shadows, and the sphere around it (stable as the camera turns).
  const float tanY = std::tan(glm::radians(camera.fieldOfView()) * 0.5f);
  const float tanX = tanY * camera.aspect();
  const Transform* ct = camera.transform();
  glm::vec3 corners[8];
  int c = 0;
  for (float d : {camera.nearClipPlane(), distance}) {
    for (float sx : {-1.f, 1.f}) {
      for (float sy : {-1.f, 1.f})
        corners[c++] = ct->position() + ct->rotation() * glm::vec3(sx * tanX * d, sy * tanY * d, d);
    }
  }
  glm::vec3 centre(0.f);
  for (const auto& p : corners) centre += p / 8.f;
  float radius = 0.f;
  for (const auto& p : corners) radius = std::max(radius, glm::distance(p, centre));
  radius = std::ceil(radius * 16.f) / 16.f;

  const glm::quat lightRotation = light.transform()->rotation();
  const glm::vec3 direction = glm::normalize(lightRotation * glm::vec3(0.f, 0.f, 1.f));
  const glm::mat4 lightView = glm::mat4_cast(glm::conjugate(lightRotation));
  // Snap the centre to whole texels of the map, so the shadows' edges do not crawl as the camera moves.
  const float texel = 2.f * radius / static_cast<float>(t.shadowSize);
  glm::vec3 lc = glm::vec3(lightView * glm::vec4(centre, 1.f));
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  const float zNear = lc.z - radius - kShadowCasterReach;
  const float zFar = lc.z + radius;
  const glm::mat4 projection =
      glm::orthoLH_NO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, zNear, zFar);
  _shadow.viewProjection = projection * lightView;
  _shadow.texelWorld = texel;
  _shadow.depthRange = zFar - zNear;
  _shadow.direction = direction;

  glBindFramebuffer(GL_FRAMEBUFFER, t.shadowFbo);
  glViewport(0, 0, t.shadowSize, t.shadowSize);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.f);
  for (const auto& item : _items) {
    if (!item.castShadows || item.material->renderMode() != RenderMode::Opaque) continue;
    const gl::GpuMesh* gpu = gl::Upload(*item.mesh);
    if (!gpu || static_cast<std::size_t>(item.subMesh) >= gpu->subMeshCount.size()) continue;
    const bool skinned = item.skin && gpu->skinned;
    Program& p = ShadowProgram(skinned);
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(_shadow.viewProjection));
    if (skinned) {
      UploadSkin(*item.skin);
    } else {
      glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(item.model));
    }
    gl::Bind(*gpu);
    const auto s = static_cast<std::size_t>(item.subMesh);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(gpu->subMeshCount[s]), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<std::uintptr_t>(gpu->subMeshStart[s]) * 4u));
    ++_stats.shadowCasters;
    ++_stats.drawCalls;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  _shadow.valid = true;
}

void RenderSystem::DrawItem(const platform::DrawItem& item, const Camera& /*camera*/,
                            const glm::mat4& viewProjection, const Light* light) {
  const gl::GpuMesh* gpu = gl::Upload(*item.mesh);
  if (!gpu || static_cast<std::size_t>(item.subMesh) >= gpu->subMeshCount.size()) return;
  const Material& m = *item.material;
  const bool skinned = item.skin && gpu->skinned;
  const bool lit = m.lit();
  const bool shadows =
      lit && item.receiveShadows && _shadow.valid && light && light->shadows() != LightShadows::None;
  Program& p = SurfaceProgram(skinned, lit, shadows);
  glUseProgram(p.id);
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  if (skinned) {
    UploadSkin(*item.skin);
  } else {
    glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(item.model));
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
  }
  glUniform4f(p.uvTransform, m.mainTextureScale().x, m.mainTextureScale().y, m.mainTextureOffset().x,
              m.mainTextureOffset().y);
  glUniform4fv(p.color, 1, glm::value_ptr(m.color()));
  if (lit) {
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
    glUniform1f(p.normalOffset, light->shadowNormalBias() * _shadow.texelWorld);
    const float texel = 1.f / static_cast<float>(_targets->shadowSize);
    glUniform2f(p.shadowTexel, texel, texel);
    glUniform1f(p.shadowStrength, std::clamp(light->shadowStrength(), 0.f, 1.f));
    glUniform1f(p.shadowDepthBias, light->shadowBias() * _shadow.texelWorld / _shadow.depthRange);
    glUniform1i(p.softShadows, light->shadows() == LightShadows::Soft ? 1 : 0);
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, _targets->shadowMap);
  }
  glActiveTexture(GL_TEXTURE0 + kMainTextureUnit);
  const Texture& texture = m.mainTexture() ? *m.mainTexture() : *Texture::white();
  glBindTexture(GL_TEXTURE_2D, gl::Upload(texture));

  SetBlend(m.renderMode());
  if (item.twoSided || m.doubleSided()) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
  }
  gl::Bind(*gpu);
  const auto s = static_cast<std::size_t>(item.subMesh);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(gpu->subMeshCount[s]), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<std::uintptr_t>(gpu->subMeshStart[s]) * 4u));
  ++_stats.drawCalls;
}

void RenderSystem::RenderCamera(const Camera& camera, const Light* light) {
  Targets& t = *_targets;
  glBindFramebuffer(GL_FRAMEBUFFER, t.scene.fbo);
  glViewport(0, 0, t.scene.size.x, t.scene.size.y);
  glDepthMask(GL_TRUE);
  switch (camera.clearFlags()) {
    case CameraClearFlags::SolidColor: {
      const glm::vec4& bg = camera.backgroundColor();
      glClearColor(bg.r, bg.g, bg.b, 1.f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    }
    case CameraClearFlags::Depth:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Nothing:
      break;
  }
  const glm::mat4 viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
  const auto planes = FrustumPlanes(viewProjection);
  const glm::vec3 eye = camera.transform()->position();

  _opaque.clear();
  _blended.clear();
  for (const auto& item : _items) {
    if (!item.skin && Outside(planes, item.mesh->bounds().Transformed(item.model))) continue;
    (item.material->renderMode() == RenderMode::Opaque ? _opaque : _blended).push_back(&item);
  }
  // Opaque: grouped by material and mesh to save state changes; blended: back to front after their order.
  std::sort(_opaque.begin(), _opaque.end(), [](const platform::DrawItem* a, const platform::DrawItem* b) {
    if (a->material != b->material) return a->material < b->material;
    return a->mesh < b->mesh;
  });
  InsertionSort(_blended, [&](const platform::DrawItem* a, const platform::DrawItem* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    if (a->material->renderQueue() != b->material->renderQueue())
      return a->material->renderQueue() < b->material->renderQueue();
    return glm::distance(a->sortPoint, eye) > glm::distance(b->sortPoint, eye);
  });

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CW);  // front faces run clockwise in the left-handed world
  glCullFace(GL_BACK);
  for (const auto* item : _opaque) DrawItem(*item, camera, viewProjection, light);
  for (const auto* item : _blended) DrawItem(*item, camera, viewProjection, light);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void RenderSystem::ResolveToImage() {
  Targets& t = *_targets;
  if (t.sceneIsImage) return;
  const GLenum filter = t.scene.size == t.image.size ? GL_NEAREST : GL_LINEAR;
  if (t.resolve.fbo) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.scene.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.resolve.fbo);
    glBlitFramebuffer(0, 0, t.scene.size.x, t.scene.size.y, 0, 0, t.resolve.size.x, t.resolve.size.y,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.resolve.fbo);
  } else {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.scene.fbo);
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.image.fbo);
  glBlitFramebuffer(0, 0, t.scene.size.x, t.scene.size.y, 0, 0, t.image.size.x, t.image.size.y,
                    GL_COLOR_BUFFER_BIT, filter);
}

void RenderSystem::DrawOverlay() {
  Targets& t = *_targets;
  Overlay::Collect(_overlay, t.image.size.x, t.image.size.y);
  _stats.overlayQuads = static_cast<std::int32_t>(_overlay.quadCount());
  if (_overlay.quadCount() == 0) return;
  glBindFramebuffer(GL_FRAMEBUFFER, t.image.fbo);
  glViewport(0, 0, t.image.size.x, t.image.size.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  glBindVertexArray(_overlayVao);
  glBindBuffer(GL_ARRAY_BUFFER, _overlayVertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_overlay.vertices().size() * sizeof(OverlayVertex)),
               _overlay.vertices().data(), GL_STREAM_DRAW);
  if (_overlay.quadCount() > _overlayIndexQuads) {
    _overlayIndexQuads = std::max<std::size_t>(_overlay.quadCount(), _overlayIndexQuads * 2);
    std::vector<std::uint32_t> indices;
    indices.reserve(_overlayIndexQuads * 6);
    for (std::uint32_t q = 0; q < _overlayIndexQuads; ++q) {
      const std::uint32_t b = q * 4;
      indices.insert(indices.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _overlayIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
  }
  Program& p = ProgramFor(kOverlay);
  glUseProgram(p.id);
  glUniform2f(glGetUniformLocation(p.id, "uTargetSize"), static_cast<float>(t.image.size.x),
              static_cast<float>(t.image.size.y));
  glActiveTexture(GL_TEXTURE0 + kMainTextureUnit);
  for (const auto& draw : _overlay.draws()) {
    if (draw.clipped) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(static_cast<GLint>(std::floor(draw.clip.x)), static_cast<GLint>(std::floor(draw.clip.y)),
                static_cast<GLsizei>(std::ceil(draw.clip.width)),
                static_cast<GLsizei>(std::ceil(draw.clip.height)));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    const Texture& texture = draw.texture ? *draw.texture : *Texture::white();
    glBindTexture(GL_TEXTURE_2D, gl::Upload(texture));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(draw.quadCount * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<std::uintptr_t>(draw.firstQuad) * 6u * 4u));
    ++_stats.drawCalls;
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

void RenderSystem::Present() {
  if (!_window || _window->offscreen()) return;
  Targets& t = *_targets;
  _window->SetContentSize(t.image.size);
  const glm::ivec4 v = _window->ContentViewport();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  const glm::ivec2 d = _window->drawableSize();
  glViewport(0, 0, d.x, d.y);
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.image.fbo);
  glBlitFramebuffer(0, 0, t.image.size.x, t.image.size.y, v.x, v.y, v.x + v.z, v.y + v.w, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  _window->SwapBuffers();
}

void RenderSystem::OnRender() {
  if (!gl::ready()) return;
  _stats = Stats{};
  EnsureTargets();
  Targets& t = *_targets;
  _stats.sceneSize = t.scene.size;
  _stats.imageSize = t.image.size;
  _stats.samples = t.scene.samples;
  _stats.shadowMapSize = t.shadowSize;
  if (_window) _window->SetContentSize(t.image.size);

  _cameras = Camera::allCameras();
  InsertionSort(_cameras, [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
  Light* light = Light::main();

  glBindFramebuffer(GL_FRAMEBUFFER, t.scene.fbo);
  glViewport(0, 0, t.scene.size.x, t.scene.size.y);
  glDepthMask(GL_TRUE);
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  _shadow.valid = false;
  bool first = true;
  for (Camera* camera : _cameras) {
    Collect(*camera);
    // One shadow map a frame, fitted to the first camera's view.
    if (first && light && light->shadows() != LightShadows::None) RenderShadowMap(*camera, *light);
    first = false;
    RenderCamera(*camera, light);
  }
  ResolveToImage();
  DrawOverlay();
  _framesRendered = true;

  if (_screenshotFrame > 0 && !_screenshotWritten && Time::frameCount() == _screenshotFrame) {
    _screenshotWritten = WriteScreenshot(_screenshotFile);
  }
  Present();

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

void RenderSystem::ReadImage(std::vector<std::uint8_t>& rgba) {
  Targets& t = *_targets;
  rgba.resize(static_cast<std::size_t>(t.image.size.x) * static_cast<std::size_t>(t.image.size.y) * 4u);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.image.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, t.image.size.x, t.image.size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

std::shared_ptr<Texture> RenderSystem::ReadPixels() {
  if (!_framesRendered) return nullptr;
  std::vector<std::uint8_t> rgba;
  ReadImage(rgba);
  return std::make_shared<Texture>(_targets->image.size.x, _targets->image.size.y, std::move(rgba));
}

bool RenderSystem::WriteScreenshot(const std::filesystem::path& file) {
  std::vector<std::uint8_t> rgba;
  ReadImage(rgba);
  // The picture is what the player sees: opaque whatever blending left in the alpha channel.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  std::string error;
  if (!WritePngFile(file, _targets->image.size.x, _targets->image.size.y, rgba, error)) {
    _screenshotError = "screenshot of frame " + std::to_string(Time::frameCount()) + " not written: " + error;
    if (_screenshotFrame > 0) {
      if (Application* app = Application::instance()) app->Quit(1, _screenshotError);
    }
    return false;
  }
  Log::Info("screenshot of frame " + std::to_string(Time::frameCount()) + " written to " + file.string());
  return true;
}

}  // namespace platform
