/*
 * Creates the GL targets a frame is drawn into, brings the finished scene to the screen-sized
 * image and reads that image back. EnsureTargets comes first, since the other steps use the
 * framebuffers and sizes it leaves in _targets. After the scene is drawn, ResolveToImage fills the
 * image, and ReadImage then serves both ReadPixels and WriteScreenshot. Screenshot state is kept
 * in members, so a request can be made well before its picture is written.
 */
#include "platform/render/internal/RenderSystemParts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/RenderQuality.h"
#include "platform/render/Screen.h"
#include "platform/render/Texture.h"

namespace platform {

namespace {

glm::ivec2 Scaled(glm::ivec2 size, float scale) {
  return {std::max(1, static_cast<int>(std::ceil(static_cast<float>(size.x) * scale - 1e-3f))),
          std::max(1, static_cast<int>(std::ceil(static_cast<float>(size.y) * scale - 1e-3f)))};
}

}  // namespace

// Serves requests with frame 0, once at least one frame exists. A failed write leaves
// _screenshotError set, which keeps this from trying again.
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

// Colour targets and shadow map are rebuilt independently, each when the settings it was made from
// differ from the current ones. With nothing changed it allocates nothing, so it can be called
// each frame.
void RenderSystem::EnsureTargets() {
  Targets& t = *_targets;
  const RenderQuality& quality = *RenderQuality::active();
  GLint maxSamples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // A setting of 8 on a device that allows 4 gives 4; a setting of 0 gives 1, meaning no
  // multisampling.
  const std::int32_t msaa = std::clamp(quality.msaaSampleCount(), 1, std::max(maxSamples, 1));
  if (t.screenVersion != Screen::version() || t.msaa != msaa || t.renderScale != quality.renderScale()) {
    t.DestroyFramebuffers();
    // The settings are recorded whether or not creation succeeds, so a failure is logged once and
    // not retried until something changes.
    t.screenVersion = Screen::version();
    t.msaa = msaa;
    t.renderScale = quality.renderScale();
    const glm::ivec2 screen(Screen::width(), Screen::height());
    const glm::ivec2 sceneSize = Scaled(screen, t.renderScale);
    // The overlay draws without depth: the image needs a depth buffer only when the scene is drawn into it.
    const bool sceneIsImage = msaa == 1 && sceneSize == screen;
    bool ok = t.image.Create(screen, 1, sceneIsImage);
    if (sceneIsImage) {
      // Scene and image now name the same framebuffer, which spares ResolveToImage its copy.
      t.scene = t.image;
      t.sceneIsImage = true;
    } else {
      // Create stands before the && so that it runs even when the image has failed.
      ok = t.scene.Create(sceneSize, msaa, true) && ok;
      // GL cannot resolve samples and scale in one blit, so doing both needs a stop in between: 4
      // samples at half of 1920x1080 resolve into 960x540 first.
      if (msaa > 1 && sceneSize != screen) ok = t.resolve.Create(sceneSize, 1, false) && ok;
    }
    if (!ok)
      Log::Error("render targets of " + std::to_string(screen.x) + "x" + std::to_string(screen.y) +
                 " are incomplete");
    // After the targets, so that a first frame makes them while the builder finishes its programs.
    ReleaseCompilerOnceAllBuilt();
  }
  const std::int32_t shadowSize = quality.effectiveShadowmapResolution();
  if (t.shadowSize != shadowSize) {
    t.DestroyShadow();
    t.shadowSize = shadowSize;
    glGenTextures(1, &t.shadowMap);
    glBindTexture(GL_TEXTURE_2D, t.shadowMap);
    // 16 bits resolve the light's depth range to about a millimetre, finer than the shadow bias, at half
    // the memory and fill of 24 (which a software renderer stores in 32).
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling returns the result of "reference <= stored depth", and with linear filtering the
    // device can blend neighbouring results into a softer edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &t.shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.shadowMap, 0);
    // There is no colour attachment, and some GL versions call such a framebuffer incomplete
    // unless drawing and reading colour are turned off.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Log::Error("shadow map of " + std::to_string(shadowSize) + " pixels is incomplete");
    }
  }
}

// One blit is enough when the scene is either multisampled or scaled; with both, the samples are
// resolved first and the result is then stretched.
void RenderSystem::ResolveToImage() {
  Targets& t = *_targets;
  if (t.sceneIsImage) return;
  // Equal sizes copy pixel for pixel, and a multisampled source must not be scaled anyway; linear
  // filtering is for the stretch.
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
  // The scene's size also fits when reading from the resolve target, as both were created with the
  // same size.
  glBlitFramebuffer(0, 0, t.scene.size.x, t.scene.size.y, 0, 0, t.image.size.x, t.image.size.y,
                    GL_COLOR_BUFFER_BIT, filter);
}

// Gives four bytes per pixel, with the bottom row first as GL delivers it. Leaves the image bound
// for reading.
void RenderSystem::ReadImage(std::vector<std::uint8_t>& rgba) {
  Targets& t = *_targets;
  rgba.resize(static_cast<std::size_t>(t.image.size.x) * static_cast<std::size_t>(t.image.size.y) * 4u);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.image.fbo);
  // Rows must follow each other without padding to match the buffer size: with an alignment of 8,
  // a 3 pixel row of 12 bytes would take 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, t.image.size.x, t.image.size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

// Null until a frame has been rendered. Unlike a screenshot, the texture keeps the alpha that
// blending left.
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
    // A request for a numbered frame ends the application with exit code 1 when it fails; for
    // frame 0 the error is just kept.
    if (_screenshotFrame > 0) {
      if (Application* app = Application::instance()) app->Quit(1, _screenshotError);
    }
    return false;
  }
  Log::Info("screenshot of frame " + std::to_string(Time::frameCount()) + " written to " + file.string());
  return true;
}

}  // namespace platform
