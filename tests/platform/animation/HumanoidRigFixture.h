/*
 * Builds the T-pose skeleton that animator tests pose and measure. Bones are created from the hips
 * outwards because each needs its parent's transform, and tests rely on the resulting world
 * positions, so changing an offset shifts their expected numbers.
 */
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/animation/HumanBodyBones.h"
#include "platform/core/GameObject.h"

namespace test {

// A small humanoid in T-pose facing +Z, hips one unit up, every bone at identity local rotation, named after
// the standard bones. Arms: 0.28 + 0.25, legs: 0.45 + 0.45.
inline platform::GameObject* MakeHumanoidRig(const std::string& name = "Rig") {
  using platform::GameObject;
  using platform::Transform;
  GameObject* root = GameObject::Create(name);
  // Positions are relative to the parent bone, not to the rig.
  auto bone = [](const char* n, Transform* parent, glm::vec3 p) {
    GameObject* go = GameObject::Create(n, parent);
    go->transform()->SetLocalPosition(p);
    return go->transform();
  };
  Transform* hips = bone("Hips", root->transform(), {0.f, 1.f, 0.f});
  Transform* spine = bone("Spine", hips, {0.f, 0.1f, 0.f});
  Transform* chest = bone("Chest", spine, {0.f, 0.2f, 0.f});
  Transform* neck = bone("Neck", chest, {0.f, 0.2f, 0.f});
  // The offsets add up to a head height of 1 + 0.1 + 0.2 + 0.2 + 0.1 = 1.6.
  bone("Head", neck, {0.f, 0.1f, 0.f});
  // Left lies on negative X and right on positive X, so one sign mirrors the limbs.
  for (float side : {-1.f, 1.f}) {
    const std::string s = side < 0.f ? "Left" : "Right";
    Transform* shoulder = bone((s + "Shoulder").c_str(), chest, {side * 0.05f, 0.15f, 0.f});
    Transform* upper = bone((s + "UpperArm").c_str(), shoulder, {side * 0.12f, 0.f, 0.f});
    Transform* lower = bone((s + "LowerArm").c_str(), upper, {side * 0.28f, 0.f, 0.f});
    bone((s + "Hand").c_str(), lower, {side * 0.25f, 0.f, 0.f});
    Transform* thigh = bone((s + "UpperLeg").c_str(), hips, {side * 0.1f, -0.05f, 0.f});
    Transform* shin = bone((s + "LowerLeg").c_str(), thigh, {0.f, -0.45f, 0.f});
    Transform* foot = bone((s + "Foot").c_str(), shin, {0.f, -0.45f, 0.f});
    // The toes touch the ground: the foot is at 0.05 and they sit 0.05 lower.
    bone((s + "Toes").c_str(), foot, {0.f, -0.05f, 0.15f});
  }
  return root;
}

}  // namespace test
