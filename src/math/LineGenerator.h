#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/render/Mesh.h"
#include "platform/resources/ContentReader.h"

// A tube mesh along a path: the local positions of the object's direct children, in order, are the
// control points. The path is resampled, smoothed by a B-spline and resampled again; a cross-section
// polygon is swept along it with mitred joints and the ends are optionally capped. The mesh goes to the
// object's MeshFilter (required) and, when there is one, its MeshCollider. Everything is in the object's
// local space.
class LineGenerator final : public platform::Component {
 public:
  void Update() override;

  // Rebuilds the mesh.
  void Generate();
  // The path pipeline; null with fewer than 2 children.
  std::vector<glm::vec3>* GetPoints();
  // One ring of the cross-section, laid out for the sweep.
  std::vector<glm::vec3>& GetTubeVertices();
  // The cap triangles as indices into one ring.
  std::vector<std::int32_t> GetGapIndices() const;
  // Side triangles between the successive rings of `tubeVertexCount` vertices in [vertexStart, vertexEnd).
  void AddTubeIndices(std::int32_t vertexStart, std::int32_t vertexEnd, std::int32_t tubeVertexCount);
  // Triangles (i0, i1, i2) and (i2, i3, i0).
  void AddQuadIndices(std::int32_t i0, std::int32_t i1, std::int32_t i2, std::int32_t i3);
  void AddTriangleIndices(std::int32_t i0, std::int32_t i1, std::int32_t i2);

  const std::shared_ptr<platform::Mesh>& mesh() const { return _mesh; }
  // The stages of the last GetPoints, for inspection.
  const std::vector<glm::vec3>& resamplePoints() const { return _resamplePoints; }
  const std::vector<glm::vec3>& splinePoints() const { return _splinePoints; }

  static void Describe(platform::FieldSet<LineGenerator>& fields);

  // Set by the scene.
  std::vector<glm::vec3> _tubeVertices{
      {-1.f, 1.f, 0.f}, {1.f, 1.f, 0.f}, {1.f, -1.f, 0.f}, {-1.f, -1.f, 0.f}};
  std::vector<std::int32_t> _gapIndices{0, 1, 2, 2, 3, 0};
  bool _splitVertex = true;
  bool _gap = true;
  bool _useResample = true;
  float _resampleDistance = 1.f;
  bool _useSpline = true;
  std::int32_t _splineDiv = 20;
  bool _useResampleSpline = true;
  float _resampleSplineDistance = 1.f;
  bool _start = true;
  bool _update = false;

 private:
  std::shared_ptr<platform::Mesh> _mesh;
  std::vector<glm::vec3> _vertices;
  std::vector<std::int32_t> _indices;
  std::vector<glm::vec3> _calculatedTubeVertices;
  std::vector<glm::vec3> _rawPoints;
  std::vector<glm::vec3> _resamplePoints;
  std::vector<glm::vec3> _splinePoints;
  std::vector<glm::vec3> _resampleSplinePoints;
  std::vector<std::uint32_t> _meshIndices;  // _indices as the mesh takes them
  bool _warned = false;
};
