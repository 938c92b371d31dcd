#pragma once

#include <deque>
#include <vector>

#include "platform/render/Ribbon.h"

namespace platform {

// A ribbon left behind by its moving object, in world space: a point is dropped whenever the object has
// moved `minVertexDistance` from the last one, and each point lives `time` seconds of game time. Width and
// colour run from the start values at the object to the end values at points about to expire (by age).
// Content: "time", "minVertexDistance", "emitting", the width and colour fields and the renderer's.
class TrailRenderer final : public RibbonRenderer {
 public:
  float time() const { return _time; }
  void SetTime(float seconds) { _time = seconds; }
  float minVertexDistance() const { return _minVertexDistance; }
  void SetMinVertexDistance(float d) { _minVertexDistance = d; }
  // While off, no points are added; the old ones still expire.
  bool emitting() const { return _emitting; }
  void SetEmitting(bool on) { _emitting = on; }
  // Forgets every point.
  void Clear() { _points.clear(); }

  // Stored points, oldest first (the object's current position is not among them).
  std::int32_t positionCount() const { return static_cast<std::int32_t>(_points.size()); }
  glm::vec3 GetPosition(std::int32_t index) const {
    return _points.at(static_cast<std::size_t>(index)).position;
  }

  void LateUpdate() override;
  Bounds bounds() const override;
  void CollectDraws(const Camera& camera, std::vector<DrawItem>& out) override;
  static void Describe(FieldSet<TrailRenderer>& fields);

 private:
  struct TrailPoint {
    glm::vec3 position;
    double birth;
  };
  void Expire();
  void OnRendererEnable() override { _points.clear(); }

  float _time = 5.f;
  float _minVertexDistance = 0.1f;
  bool _emitting = true;
  std::deque<TrailPoint> _points;
};

}  // namespace platform
