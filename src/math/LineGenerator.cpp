/*
 * Sweeps a cross-section along the path formed by the object's children and writes the resulting
 * tube into a mesh it keeps. Update decides when to call Generate, which takes the path from
 * GetPoints, a ring from GetTubeVertices and cap indices from GetGapIndices. It lays down one ring
 * per path point, joins the rings with triangles, adds the caps and then hands the mesh over. The
 * stages share member buffers that are refilled on each run, so their order matters.
 */
#include "math/LineGenerator.h"

#include "math/LineUtil.h"
#include "math/RaycastUtil.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Transform.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/MeshRenderer.h"

void LineGenerator::Update() {
  if (_start || _update) {
    // Clearing the flag makes the first build a single one; afterwards Generate runs again only
    // while _update is set.
    _start = false;
    Generate();
  }
}

std::vector<glm::vec3>* LineGenerator::GetPoints() {
  // Resample appends to its output and counts what is already there, so the stages must start
  // empty. Clearing before the size check also leaves no old stages behind when too few children
  // remain.
  _rawPoints.clear();
  _resamplePoints.clear();
  _splinePoints.clear();
  _resampleSplinePoints.clear();
  for (const platform::Transform* child : transform()->children())
    _rawPoints.push_back(child->localPosition());
  if (_rawPoints.size() < 2) return nullptr;

  if (_useResample) {
    LineUtil::Resample(_rawPoints, _resampleDistance, _resamplePoints);
  } else {
    _resamplePoints = _rawPoints;
  }
  if (_useSpline) {
    // BSpline throws for an empty list or a div below 1. Resample yields an empty list for a
    // non-positive distance, so with both steps on, _resampleDistance must be positive.
    LineUtil::BSpline(_resamplePoints, _splineDiv, 2, false, _splinePoints);
  } else {
    // Without the spline the raw points go on: the first resampling then has no effect.
    _splinePoints = _rawPoints;
  }
  if (_useResampleSpline) {
    LineUtil::Resample(_splinePoints, _resampleSplineDistance, _resampleSplinePoints);
  } else {
    _resampleSplinePoints = _splinePoints;
  }
  // Points at a member, so the next GetPoints call changes what the caller sees.
  return &_resampleSplinePoints;
}

std::vector<glm::vec3>& LineGenerator::GetTubeVertices() {
  _calculatedTubeVertices.clear();
  const std::size_t n = _tubeVertices.size();
  if (_splitVertex) {
    // Each edge gets its own two vertices, so the edges stay hard.
    for (std::size_t k = 0; k < n; ++k) {
      // A square gives eight entries, 0 1 1 2 2 3 3 0. The quads that AddTubeIndices makes between
      // equal neighbours, such as 1 and 1, have no area.
      _calculatedTubeVertices.push_back(_tubeVertices[k]);
      _calculatedTubeVertices.push_back(_tubeVertices[(k + 1) % n]);
    }
  } else {
    _calculatedTubeVertices.insert(_calculatedTubeVertices.end(), _tubeVertices.begin(), _tubeVertices.end());
    // The first vertex is repeated to close the ring, 0 1 2 3 0 for a square, because
    // AddTubeIndices does not wrap around.
    if (n > 0) _calculatedTubeVertices.push_back(_tubeVertices.front());
  }
  return _calculatedTubeVertices;
}

std::vector<std::int32_t> LineGenerator::GetGapIndices() const {
  std::vector<std::int32_t> gap = _gapIndices;
  // Vertex 2k of a split ring is cross-section vertex k.
  if (_splitVertex) {
    // The default {0, 1, 2, 2, 3, 0} becomes {0, 2, 4, 4, 6, 0}. An unsplit ring keeps its indices
    // as they are.
    for (auto& i : gap) i *= 2;
  }
  return gap;
}

void LineGenerator::AddTriangleIndices(std::int32_t i0, std::int32_t i1, std::int32_t i2) {
  _indices.push_back(i0);
  _indices.push_back(i1);
  _indices.push_back(i2);
}

void LineGenerator::AddQuadIndices(std::int32_t i0, std::int32_t i1, std::int32_t i2, std::int32_t i3) {
  AddTriangleIndices(i0, i1, i2);
  AddTriangleIndices(i2, i3, i0);
}

void LineGenerator::AddTubeIndices(std::int32_t vertexStart, std::int32_t vertexEnd,
                                   std::int32_t tubeVertexCount) {
  if (tubeVertexCount <= 0) return;
  // Integer division drops an incomplete last ring. Three rings of 8 vertices give 2 * 7 = 14
  // quads.
  const std::int32_t rings = (vertexEnd - vertexStart) / tubeVertexCount;
  for (std::int32_t r = 0; r + 1 < rings; ++r) {
    for (std::int32_t k = 0; k + 1 < tubeVertexCount; ++k) {
      const std::int32_t a = vertexStart + r * tubeVertexCount + k;
      const std::int32_t b = vertexStart + (r + 1) * tubeVertexCount + k;
      AddQuadIndices(a, b, b + 1, a + 1);
    }
  }
}

void LineGenerator::Generate() {
  if (!_mesh) {
    _mesh = std::make_shared<platform::Mesh>();
    _mesh->SetName(gameObject()->name());
    _mesh->MarkDynamic();
  }
  // Emptied before the path is checked, so a path that has become too short leaves an empty mesh
  // instead of the previous tube.
  _mesh->Clear();
  _vertices.clear();
  _indices.clear();

  const std::vector<glm::vec3>* found = GetPoints();
  if (!found || found->size() < 2) return;
  const std::vector<glm::vec3>& p = *found;
  // The path and the ring are references to members, so neither GetPoints nor GetTubeVertices may
  // run again before the sweep is done.
  const std::vector<glm::vec3>& ring = GetTubeVertices();
  const std::vector<std::int32_t> gap = GetGapIndices();
  const auto m = ring.size();
  auto* filter = GetComponent<platform::MeshFilter>();
  // Checked on the unscaled indices against the cross-section, which keeps them in range after
  // GetGapIndices doubles them. If the check fails, the sides are still built.
  bool capsUsable = _gapIndices.size() % 3 == 0;
  for (std::int32_t i : _gapIndices) {
    capsUsable = capsUsable && i >= 0 && static_cast<std::size_t>(i) < _tubeVertices.size();
  }
  // Reported once per component, so a run with _update set does not repeat the message on every
  // build.
  if ((!filter || (_gap && !capsUsable)) && !_warned) {
    _warned = true;
    platform::Log::Error("LineGenerator on \"" + gameObject()->name() + "\": " +
                         (filter ? "_gapIndices must be whole triangles over the cross-section; no caps"
                                 : "needs a MeshFilter"));
  }
  const std::size_t last = p.size() - 1;

  // The first ring faces along the first segment; every later one is the ring before, slid along its
  // segment onto the joint's mitre plane, so the section neither shrinks nor twists.
  const glm::quat q = platform::math::LookRotation(p[1] - p[0], glm::vec3(0.f, 1.f, 0.f));
  for (const auto& v : ring) _vertices.push_back(p[0] + q * v);
  for (std::size_t i = 1; i <= last; ++i) {
    const glm::vec3 d = p[i] - p[i - 1];
    // The mitre plane's normal is halfway between the two unit directions. For a turn from +x to
    // +y it is (1, 1, 0) / sqrt(2), a plane at 45 degrees. The last point has no next segment, so
    // its ring is cut square.
    const glm::vec3 normal =
        i < last ? glm::normalize(glm::normalize(d) + glm::normalize(p[i + 1] - p[i])) : glm::normalize(d);
    const std::size_t previous = (i - 1) * m;
    for (std::size_t k = 0; k < m; ++k) {
      _vertices.push_back(RaycastUtil::Plane(_vertices[previous + k], d, p[i], normal));
    }
  }

  // Must come before the caps are added, while _vertices holds nothing but whole rings.
  AddTubeIndices(0, static_cast<std::int32_t>(_vertices.size()), static_cast<std::int32_t>(m));

  if (_gap && capsUsable) {
    // Caps get vertices of their own so their normals stay flat. The end cap is wound the other way round.
    const auto lastRing = static_cast<std::int32_t>(last * m);
    for (std::size_t t = 0; t + 2 < gap.size(); t += 3) {
      const auto base = static_cast<std::int32_t>(_vertices.size());
      // Copying an element of the vector into itself is allowed: push_back handles this even when
      // it has to reallocate.
      for (int j = 0; j < 3; ++j)
        _vertices.push_back(_vertices[static_cast<std::size_t>(lastRing + gap[t + j])]);
      AddTriangleIndices(base + 2, base + 1, base);
    }
    for (std::size_t t = 0; t + 2 < gap.size(); t += 3) {
      const auto base = static_cast<std::int32_t>(_vertices.size());
      for (int j = 0; j < 3; ++j) _vertices.push_back(_vertices[static_cast<std::size_t>(gap[t + j])]);
      AddTriangleIndices(base, base + 1, base + 2);
    }
  }

  // The vertices go in before the triangles that index them, and the normals are computed from
  // both. The filter and collider get the mesh last, when it is complete.
  _mesh->SetVertices(std::span<const glm::vec3>(_vertices));
  _meshIndices.assign(_indices.begin(), _indices.end());
  _mesh->SetTriangles(std::span<const std::uint32_t>(_meshIndices));
  _mesh->RecalculateNormals();
  if (filter) filter->SetSharedMesh(_mesh);
  if (auto* collider = GetComponent<platform::MeshCollider>()) collider->SetSharedMesh(_mesh);
}

// A new scene-set member needs its own entry here to be part of the field set.
void LineGenerator::Describe(platform::FieldSet<LineGenerator>& fields) {
  fields.Field("_tubeVertices", &LineGenerator::_tubeVertices)
      .Field("_gapIndices", &LineGenerator::_gapIndices)
      .Field("_splitVertex", &LineGenerator::_splitVertex)
      .Field("_gap", &LineGenerator::_gap)
      .Field("_useResample", &LineGenerator::_useResample)
      .Field("_resampleDistance", &LineGenerator::_resampleDistance)
      .Field("_useSpline", &LineGenerator::_useSpline)
      .Field("_splineDiv", &LineGenerator::_splineDiv)
      .Field("_useResampleSpline", &LineGenerator::_useResampleSpline)
      .Field("_resampleSplineDistance", &LineGenerator::_resampleSplineDistance)
      .Field("_start", &LineGenerator::_start)
      .Field("_update", &LineGenerator::_update);
}
