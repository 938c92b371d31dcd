/*
 * Fits an orthographic light projection around the near part of the camera's view and draws the
 * opaque casters' depth into the shadow map. The matrix, texel size, depth range and light
 * direction go into _shadow, which counts as valid only once the pass has finished. The
 * framebuffer and its size come from EnsureTargets, so that has to run first, and _items has to
 * hold the frame's draws already.
 */
#include "platform/render/internal/RenderSystemParts.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/GpuCache.h"
#include "platform/render/Light.h"
#include "platform/render/RenderQuality.h"

namespace platform {

namespace {

// Casters this far behind the shadowed slice (towards the light) still cast into it.
constexpr float kShadowCasterReach = 40.f;

}  // namespace

void RenderSystem::RenderShadowMap(const Camera& camera, const Light& light) {
  Targets& t = *_targets;
  _shadow.valid = false;
  // The shorter of the two limits wins: a shadow distance of 50 with a far plane of 1000 gives 50.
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
  // Rounding up to sixteenths (10.03 becomes 10.0625) hides the float noise that turning the
  // camera puts into the corners. Without it the texel size would change slightly each frame and
  // the snapping below would not hold.
  radius = std::ceil(radius * 16.f) / 16.f;

  const glm::quat lightRotation = light.transform()->rotation();
  const glm::vec3 direction = glm::normalize(lightRotation * glm::vec3(0.f, 0.f, 1.f));
  // The view has no translation, so light space keeps the world's origin and the texel grid stays
  // fixed in the world.
  const glm::mat4 lightView = glm::mat4_cast(glm::conjugate(lightRotation));
  // Snap the centre to whole texels of the map, so the shadows' edges do not crawl as the camera moves.
  const float texel = 2.f * radius / static_cast<float>(t.shadowSize);
  glm::vec3 lc = glm::vec3(lightView * glm::vec4(centre, 1.f));
  // With a radius of 32 and a 2048 map a texel is 0.03125, so x = 1.05 snaps to 1.03125. Depth
  // needs no snapping.
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  // The light looks along +z, so smaller z is nearer to it and the extra reach is taken off the
  // near side.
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
  // glClear obeys the depth mask, so writing must be on before the clear.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes stored depth away from the light, more on steep slopes, so that lit surfaces do not
  // shadow themselves.
  glPolygonOffset(1.5f, 2.f);
  for (const auto& item : _items) {
    if (!item.castShadows || item.material->renderMode() != RenderMode::Opaque) continue;
    const gl::GpuMesh* gpu = gl::Upload(item.shadowMesh ? *item.shadowMesh : *item.mesh);
    // Also drops items whose sub-mesh index does not exist in the coarser shadow mesh.
    if (!gpu || static_cast<std::size_t>(item.subMesh) >= gpu->subMeshCount.size()) continue;
    // Skinning needs both the matrices and a mesh uploaded with skin data; otherwise the model
    // matrix places it.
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
    // The start counts indices and GL wants bytes: index 36 lies at byte 144.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(gpu->subMeshCount[s]), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<std::uintptr_t>(gpu->subMeshStart[s]) * 4u));
    ++_stats.shadowCasters;
    ++_stats.drawCalls;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  _shadow.valid = true;
}

}  // namespace platform
