/*
 * Draws the frame's collected 2D quads over the resolved Screen-sized image as blended, optionally
 * scissored draw calls that share one vertex and one index buffer.
 */
#include "platform/render/internal/RenderSystemParts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/render/GpuCache.h"
#include "platform/render/Texture.h"

namespace platform {

void RenderSystem::DrawOverlay() {
  Targets& t = *_targets;
  Overlay::Collect(_overlay, t.image.size.x, t.image.size.y);
  // Set before the early return, so that a frame without quads reports zero.
  _stats.overlayQuads = static_cast<std::int32_t>(_overlay.quadCount());
  if (_overlay.quadCount() == 0) return;
  glBindFramebuffer(GL_FRAMEBUFFER, t.image.fbo);
  glViewport(0, 0, t.image.size.x, t.image.size.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that coverage builds up: 0.5 over 0.5 gives 0.75, where the
  // colour's factors would give 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  glBindVertexArray(_overlayVao);
  glBindBuffer(GL_ARRAY_BUFFER, _overlayVertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_overlay.vertices().size() * sizeof(OverlayVertex)),
               _overlay.vertices().data(), GL_STREAM_DRAW);
  // The index pattern depends only on the number of quads, so it is rebuilt only on growth, at
  // least doubling: 100 quads and later 120 make room for 200.
  if (_overlay.quadCount() > _overlayIndexQuads) {
    _overlayIndexQuads = std::max<std::size_t>(_overlay.quadCount(), _overlayIndexQuads * 2);
    std::vector<std::uint32_t> indices;
    indices.reserve(_overlayIndexQuads * 6);
    for (std::uint32_t q = 0; q < _overlayIndexQuads; ++q) {
      // Quad 1 owns vertices 4 to 7 and gets indices 4, 5, 6, 6, 7, 4.
      const std::uint32_t b = q * 4;
      indices.insert(indices.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
    }
    // The vertex array bound above records this binding, so it has to be bound first.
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
    // The offset is in bytes, six 4-byte indices a quad: firstQuad 3 starts at byte 72.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(draw.quadCount * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<std::uintptr_t>(draw.firstQuad) * 6u * 4u));
    ++_stats.drawCalls;
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

}  // namespace platform
