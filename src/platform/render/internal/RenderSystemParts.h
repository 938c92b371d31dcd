/*
 * Gathers the GL plumbing that drawing rests on: fixed binding slots, the CPU image of the Frame
 * block, framebuffer creation, uniform lookup and the set of render targets. The structs hold
 * plain GL names and have no destructors, so whoever owns them must call the Destroy methods while
 * the context is current. Program::Locate connects the shaders' blocks and samplers to the slots
 * defined here, and buffers and textures must be bound to those same slots.
 */
#pragma once

// Internal to the render module: what the files of RenderSystem share (GL programs, targets, framebuffers).

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Gl.h"
#include "platform/render/RenderSystem.h"

namespace platform {

// Uniform block bindings and texture units are separate number spaces, so both may start at 0.
constexpr GLuint kBonesBinding = 0;
constexpr GLuint kFrameBinding = 1;
constexpr GLint kMainTextureUnit = 0;
constexpr GLint kShadowUnit = 1;

// Powers of two, so that they combine into one key: a skinned, lit and shadowed program is 1 + 2 +
// 4 = 7.
enum ProgramBits { kSkinned = 1, kLit = 2, kShadows = 4, kShadowPass = 8, kOverlay = 16, kSky = 32 };

// The Frame block of the scene's fragment shaders, in its std140 layout.
struct FrameBlock {
  // Order and types must match the GLSL block. With vec4 members only, std140 adds no padding, so
  // the nine vectors take 144 bytes in both.
  glm::vec4 skyZenith{0.f};
  glm::vec4 skyHorizon{0.f};
  glm::vec4 skyNadir{0.f};
  glm::vec4 eye{0.f};
  glm::vec4 fog{0.f};
  // The identity matrix by columns, which leaves colours unchanged.
  glm::vec4 grade[3]{{1.f, 0.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}, {0.f, 0.f, 1.f, 0.f}};
  glm::vec4 vignette{0.f};
};

// The caller owns the returned name, and the renderbuffer stays bound.
inline GLuint MakeRenderbuffer(GLenum format, glm::ivec2 size, GLsizei samples) {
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

  // Overwrites the stored names without freeing them, so call it on a fresh or destroyed object.
  // It leaves the new framebuffer bound. When it returns false the names are still held, and
  // Destroy releases them.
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
  // Resetting to the defaults zeroes the names, so a second call does nothing.
  void Destroy() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteRenderbuffers(1, &color);
    if (depth) glDeleteRenderbuffers(1, &depth);
    *this = Framebuffer{};
  }
};

// Stable and allocation-free (std::stable_sort takes a buffer from the heap); the lists are short.
template <class T, class Less>
void InsertionSort(std::vector<T>& v, Less less) {
  for (std::size_t i = 1; i < v.size(); ++i) {
    T value = v[i];
    std::size_t j = i;
    // Only strictly greater elements shift right, so equal ones keep their order: in {2a, 1, 2b}
    // the 1 moves to the front and 2b stops behind 2a.
    for (; j > 0 && less(value, v[j - 1]); --j) v[j] = v[j - 1];
    v[j] = value;
  }
}

// A location of -1 means the variant lacks that uniform. GL ignores writes to -1, so one struct
// serves all the variants.
struct RenderSystem::Program {
  GLuint id = 0;
  GLint model = -1, normalMatrix = -1, viewProjection = -1, uvTransform = -1, color = -1;
  GLint lightDirection = -1, lightColor = -1, ambientSky = -1, ambientGround = -1;
  GLint lightViewProjection = -1, normalOffset = -1, shadowTexel = -1, shadowStrength = -1,
        shadowDepthBias = -1, softShadows = -1;
  GLint fogMode = -1, inverseViewProjection = -1, eyePosition = -1;

  // Needs `id` to be a linked program, and leaves that program in use.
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
    fogMode = at("uFogMode");
    inverseViewProjection = at("uInverseViewProjection");
    eyePosition = at("uEyePosition");
    // glUniform1i writes to the program in use, so this must come before the sampler units are
    // set. The program keeps them, so they need no setting per draw.
    glUseProgram(id);
    if (GLint t = at("uMainTexture"); t >= 0) glUniform1i(t, kMainTextureUnit);
    if (GLint t = at("uShadowMap"); t >= 0) glUniform1i(t, kShadowUnit);
    if (GLint t = at("uTexture"); t >= 0) glUniform1i(t, kMainTextureUnit);
    // GLSL ES 3.00 cannot state a block's binding in the shader, so it is assigned here; a variant
    // without the block reports GL_INVALID_INDEX.
    const GLuint bones = glGetUniformBlockIndex(id, "Bones");
    if (bones != GL_INVALID_INDEX) glUniformBlockBinding(id, bones, kBonesBinding);
    const GLuint frame = glGetUniformBlockIndex(id, "Frame");
    if (frame != GL_INVALID_INDEX) glUniformBlockBinding(id, frame, kFrameBinding);
  }
};

struct RenderSystem::Targets {
  Framebuffer scene;    // the 3D target, multisampled and scaled as the quality says
  Framebuffer resolve;  // single-sampled copy of a multisampled, scaled scene before scaling
  Framebuffer image;    // Screen-sized: the scene resolved and scaled, then the overlay
  // When true, `scene` holds the same GL names as `image`, which is then the one that frees them.
  bool sceneIsImage = false;
  GLuint shadowFbo = 0;
  GLuint shadowMap = 0;
  std::int32_t shadowSize = 0;
  // Screen::version() starts at 1, so this initial 0 differs from it.
  std::uint64_t screenVersion = 0;
  std::int32_t msaa = 0;
  float renderScale = 0.f;

  void DestroyFramebuffers() {
    if (!sceneIsImage) scene.Destroy();
    resolve.Destroy();
    image.Destroy();
    // Drops names shared with `image` without deleting them a second time.
    scene = Framebuffer{};
    sceneIsImage = false;
  }
  // Separate from the framebuffers, so that either group can be remade while the other stays.
  void DestroyShadow() {
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowMap) glDeleteTextures(1, &shadowMap);
    shadowFbo = shadowMap = 0;
    shadowSize = 0;
  }
};

}  // namespace platform
