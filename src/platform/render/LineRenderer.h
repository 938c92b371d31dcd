#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/Ribbon.h"

namespace platform {

enum class LineTextureMode : std::uint8_t {
  Stretch,  // the texture once over the whole line
  Tile,     // the texture once per unit of length (times the texture scale)
};

// A ribbon through a list of points, facing the camera. Points are in world space, or in the object's
// space when `useWorldSpace` is off. Width and colour run from start to end along the line's length. A
// scrolling texture is the material's texture offset changed over time. Content: "positions",
// "useWorldSpace", "loop", "textureMode", the width and colour fields and the renderer's.
class LineRenderer final : public RibbonRenderer {
 public:
  std::int32_t positionCount() const { return static_cast<std::int32_t>(_positions.size()); }
  void SetPositionCount(std::int32_t count);
  glm::vec3 GetPosition(std::int32_t index) const;
  void SetPosition(std::int32_t index, const glm::vec3& position);
  const std::vector<glm::vec3>& positions() const { return _positions; }
  void SetPositions(std::vector<glm::vec3> positions) { _positions = std::move(positions); }

  bool useWorldSpace() const { return _useWorldSpace; }
  void SetUseWorldSpace(bool on) { _useWorldSpace = on; }
  bool loop() const { return _loop; }
  void SetLoop(bool on) { _loop = on; }
  LineTextureMode textureMode() const { return _textureMode; }
  void SetTextureMode(LineTextureMode mode) { _textureMode = mode; }

  Bounds bounds() const override;
  void CollectDraws(const Camera& camera, std::vector<DrawItem>& out) override;
  static void Describe(FieldSet<LineRenderer>& fields);

 private:
  glm::vec3 World(const glm::vec3& p) const;

  std::vector<glm::vec3> _positions;
  bool _useWorldSpace = true;
  bool _loop = false;
  LineTextureMode _textureMode = LineTextureMode::Stretch;
};

}  // namespace platform
