#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/resources/ContentReader.h"

// Shatters one rendered mesh by cutting it again and again along random planes; the pieces can be thrown
// apart by an explosion.
class MeshBreaker final : public platform::Component {
 public:
  // Breaks the target once and keeps the pieces; later calls return the same pieces (null entries for
  // pieces destroyed since).
  std::vector<platform::Renderer*> Break();
  bool IsBroken() const { return !_pieces.empty(); }
  // Break, then every piece becomes a convex physics body pushed away from `point`.
  std::vector<platform::Renderer*> BreakAndExplode(const glm::vec3& point, float force, float radius);

  // The breaking itself: the final pieces, re-parented under piecesParent with their pivots at the centres
  // of their bounds.
  static std::vector<platform::Renderer*> Break(platform::Renderer* target, std::int32_t maxGeneration,
                                                platform::Transform* piecesParent,
                                                std::shared_ptr<platform::Material> capMaterial);
  // One cut of `target` and the cuts of its halves down to maxGeneration; `hashSet` ends up holding the
  // final pieces. `root` is not read.
  static void CutOnce(platform::Transform* root, platform::Renderer* target,
                      const std::shared_ptr<platform::Material>& capMaterial, std::int32_t maxGeneration,
                      std::int32_t generation, std::unordered_set<platform::Renderer*>& hashSet);

  void Awake() override;

  static void Describe(platform::FieldSet<MeshBreaker>& fields);

 private:
  platform::Ref<platform::Renderer> _target;
  platform::Ref<platform::Transform> _pieceRoot;
  bool _preBreakOnAwake = false;
  std::shared_ptr<platform::Material> _capMaterial;
  std::vector<platform::Ref<platform::Renderer>> _pieces;
  std::int32_t _breakLevel = 3;
};
