#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/resources/ContentReader.h"
#include "platform/ui/BaseRaycaster.h"
#include "platform/ui/RectTransform.h"

namespace platform {

class Graphic;
class OverlayBatch;

// A screen-overlay canvas: its world space is the screen in pixels (origin bottom left, z = 0), whatever its
// parents are, so the world position of every element below it is its screen position. The canvas is
// `scaleFactor` pixels per canvas unit; by default it scales with the screen from a reference resolution,
// blending between matching the width and the height. Canvases draw in `sortingOrder`, higher on top, and
// the canvas is also the raycaster of its graphics.
//
// A canvas inside another canvas is part of the outer one.
class Canvas final : public BaseRaycaster {
 public:
  static void Describe(FieldSet<Canvas>& fields);

  std::int32_t sortingOrder() const { return _sortingOrder; }
  void SetSortingOrder(std::int32_t order) { _sortingOrder = order; }
  float scaleFactor() const { return _scaleFactor; }
  glm::vec2 referenceResolution() const { return _referenceResolution; }
  void SetReferenceResolution(glm::vec2 r) { _referenceResolution = r; }
  float matchWidthOrHeight() const { return _matchWidthOrHeight; }
  void SetMatchWidthOrHeight(float m) { _matchWidthOrHeight = m; }
  void SetScaleWithScreenSize(bool scale) { _scaleWithScreenSize = scale; }
  // The pixels per unit used when not scaling with the screen.
  void SetConstantScaleFactor(float s) { _constantScaleFactor = s; }
  bool raycastEnabled() const { return _raycastEnabled; }
  void SetRaycastEnabled(bool enabled) { _raycastEnabled = enabled; }

  // The canvas rectangle in canvas units, centred on the canvas origin (the screen centre).
  Rect rect() const;
  bool isRootCanvas() const;

  // Places the canvas on the screen, lays out every RectTransform below it (inactive ones too) and collects
  // its active graphics in drawing order (hierarchy order: parents before children, later siblings on top).
  // The graphics are collected again only when the objects below, their activity or their components have
  // changed since the last rebuild.
  void Rebuild();
  // The graphics of the last Rebuild; valid until objects are destroyed at the end of the frame.
  const std::vector<Graphic*>& graphics() const { return _graphics; }

  void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;

  void OnEnable() override;
  void OnDisable() override;

  // Every enabled canvas, in the order they were enabled.
  static const std::vector<Canvas*>& all();
  // Rebuilds every root canvas.
  static void RebuildAll();
  // Appends the quads of every root canvas, lowest sorting order first; call after RebuildAll.
  static void BuildDrawList(OverlayBatch& batch);

 private:
  friend class Graphic;
  static glm::vec2 ScreenSize();
  void Walk(Transform& parent, const Rect& parentRect);
  // Appends what decides the graphics list for one object to the current walk's record.
  void Record(const GameObject& go);
  void CollectBelow(const Transform& parent);
  void Forget(const Graphic* graphic);

  std::int32_t _sortingOrder = 0;
  glm::vec2 _referenceResolution{1080.f, 1920.f};
  float _matchWidthOrHeight = 0.f;
  bool _scaleWithScreenSize = true;
  float _constantScaleFactor = 1.f;
  bool _raycastEnabled = true;

  float _scaleFactor = 1.f;
  glm::vec2 _size{0.f};
  std::vector<Graphic*> _graphics;
  // Per object walked, in order: its id, whether it is active, then each component's id and enabled flag.
  // The last rebuild's record and this one's; equal records give equal graphics lists.
  std::vector<std::uint64_t> _record, _lastRecord;
  bool _graphicsValid = false;
};

}  // namespace platform
