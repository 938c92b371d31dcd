#pragma once

#include <array>
#include <map>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/animation/HumanBodyBones.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace platform {

// The humanoid bones of one character mapped onto its transforms, with the rest pose they had when they
// were bound. Bones are found below the character's root by object name: the standard bone name ("Hips",
// "LeftUpperArm", ...) unless a name map says otherwise (bone name -> object name or path from the root).
class HumanoidAvatar {
 public:
  // Binds the bones found below `root` (the root itself excluded) and records their current local placement
  // as the rest pose.
  void Bind(Transform& root, const std::map<std::string, std::string>& names = {});
  void Clear();

  bool bound() const { return _bound; }
  // True when every bone that the pose and IK need is there (hips to head, arms and legs; toes, neck and
  // shoulders are optional).
  bool isHuman() const;

  // The bone's transform; null when the character lacks it or it has been destroyed.
  Transform* GetBoneTransform(HumanBodyBones bone) const;

  const glm::quat& restLocalRotation(HumanBodyBones bone) const { return _restRotation[Slot(bone)]; }
  const glm::vec3& restLocalPosition(HumanBodyBones bone) const { return _restPosition[Slot(bone)]; }
  // The hips' rest position in the root's space, and the height that clip hips offsets are measured in.
  const glm::vec3& restHipsInRoot() const { return _restHipsInRoot; }
  float humanScale() const { return _humanScale; }
  Transform* root() const { return _root.get(); }

 private:
  static std::size_t Slot(HumanBodyBones bone) { return static_cast<std::size_t>(Index(bone)); }

  Ref<Transform> _root;
  std::array<Ref<Transform>, kHumanBoneCount> _bones;
  std::array<glm::quat, kHumanBoneCount> _restRotation{};
  std::array<glm::vec3, kHumanBoneCount> _restPosition{};
  glm::vec3 _restHipsInRoot{0.f};
  float _humanScale = 1.f;
  bool _bound = false;
};

}  // namespace platform
