/*
 * Ties a character's transforms to humanoid bone slots and records their rest placement. `Bind`
 * looks up each bone by its standard or mapped name, stores what it finds, then measures the hips
 * to get the scale. The other methods read the slots that `Bind` filled, so they find no bones
 * until it has run.
 */
#include "platform/animation/HumanoidAvatar.h"

#include "platform/core/GameObject.h"

namespace platform {

namespace {

// Depth-first search in child order: a match deep under the first child wins over a direct second
// child.
Transform* FindByName(Transform& under, std::string_view name) {
  for (Transform* child : under.children()) {
    if (child->gameObject()->name() == name) return child;
    if (Transform* found = FindByName(*child, name)) return found;
  }
  return nullptr;
}

}  // namespace

void HumanoidAvatar::Clear() {
  *this = HumanoidAvatar();
}

void HumanoidAvatar::Bind(Transform& root, const std::map<std::string, std::string>& names) {
  // Hips height and scale are only written when hips are found, so without this a rebind could
  // keep the old ones.
  Clear();
  _root = &root;
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const HumanBodyBones bone = BoneAt(i);
    std::string name(HumanBoneName(bone));
    Transform* t = nullptr;
    if (auto it = names.find(name); it != names.end()) {
      // A slash marks the mapped value as a path.
      t = it->second.find('/') != std::string::npos ? root.Find(it->second) : FindByName(root, it->second);
    } else {
      t = FindByName(root, name);
    }
    const auto slot = Slot(bone);
    _bones[slot] = t;
    _restRotation[slot] = t ? t->localRotation() : glm::quat(1.f, 0.f, 0.f, 0.f);
    _restPosition[slot] = t ? t->localPosition() : glm::vec3(0.f);
  }
  if (Transform* hips = GetBoneTransform(HumanBodyBones::Hips)) {
    // Hips 0.9 above the root give a scale of 0.9; at 0.05 or lower it stays 1.
    _restHipsInRoot = root.InverseTransformPoint(hips->position());
    // Clips are authored for a character whose hips rest one unit above its root.
    _humanScale = _restHipsInRoot.y > 0.05f ? _restHipsInRoot.y : 1.f;
  }
  _bound = true;
}

bool HumanoidAvatar::isHuman() const {
  using B = HumanBodyBones;
  for (B b : {B::Hips, B::Spine, B::Chest, B::Head, B::LeftUpperArm, B::LeftLowerArm, B::LeftHand,
              B::RightUpperArm, B::RightLowerArm, B::RightHand, B::LeftUpperLeg, B::LeftLowerLeg, B::LeftFoot,
              B::RightUpperLeg, B::RightLowerLeg, B::RightFoot}) {
    if (!GetBoneTransform(b)) return false;
  }
  return true;
}

Transform* HumanoidAvatar::GetBoneTransform(HumanBodyBones bone) const {
  const int i = Index(bone);
  if (i < 0 || i >= kHumanBoneCount) return nullptr;
  return _bones[static_cast<std::size_t>(i)].get();
}

}  // namespace platform
