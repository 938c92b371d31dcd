/*
 * Describes a humanoid as a constant table of bones and turns it into linked physics objects. The
 * builder walks the table once, creating each bone under its parent's transform, then adding its
 * collider, its rigidbody and the joint to the parent's body. This works only because each parent
 * stands before its children in the table. The returned objects share the table's indices, so
 * callers can look up a bone's parent or joint position by the same number.
 */
#pragma once

#include <array>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/GameObject.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace test {

// A 15-bone humanoid of boxes, capsules and a sphere, bones nested as in a rig, each with a rigidbody and
// (but the hips) a character joint to its parent. Shared by the tests and the benchmark.
struct RagdollBone {
  const char* name;
  // Index into the table, -1 for the root. It must be lower than the bone's own index, since the
  // builder reads the parent's object from those already made.
  int parent;
  glm::vec3 local;   // bone origin (the joint) in the parent's space
  char shape;        // 'b' box, 's' sphere, 'x' / 'y' capsule along that axis
  glm::vec3 size;    // box size; capsule (radius, height, -); sphere (radius, -, -)
  glm::vec3 center;  // collider centre in the bone's space
  // The fifteen masses add up to 56.
  float mass;
  glm::vec3 axis;      // twist axis, along the bone
  // The twist range runs from -twist to +twist, and swing serves for both swing directions. The
  // hips have no joint, so their zeros are not read.
  float twist, swing;  // symmetric limits, degrees
};

// The table is built on the first call and shared by reference afterwards, so the reference stays
// valid for the rest of the program.
inline const std::array<RagdollBone, 15>& RagdollBones() {
  static const std::array<RagdollBone, 15> bones{{
      {"Hips", -1, {0.f, 0.f, 0.f}, 'b', {0.3f, 0.2f, 0.2f}, {0.f, 0.f, 0.f}, 10.f, {0, 1, 0}, 0, 0},
      {"Chest", 0, {0.f, 0.12f, 0.f}, 'b', {0.32f, 0.36f, 0.2f}, {0.f, 0.2f, 0.f}, 12.f, {0, 1, 0}, 15, 25},
      {"Head", 1, {0.f, 0.4f, 0.f}, 's', {0.11f, 0, 0}, {0.f, 0.12f, 0.f}, 4.f, {0, 1, 0}, 30, 30},
      {"LeftUpperArm",
       1,
       {-0.2f, 0.32f, 0.f},
       'x',
       {0.05f, 0.28f, 0},
       {-0.14f, 0.f, 0.f},
       2.f,
       {-1, 0, 0},
       30,
       60},
      {"LeftLowerArm",
       3,
       {-0.28f, 0.f, 0.f},
       'x',
       {0.045f, 0.25f, 0},
       {-0.125f, 0.f, 0.f},
       1.5f,
       {-1, 0, 0},
       30,
       60},
      {"LeftHand",
       4,
       {-0.25f, 0.f, 0.f},
       'b',
       {0.1f, 0.04f, 0.08f},
       {-0.05f, 0.f, 0.f},
       0.5f,
       {-1, 0, 0},
       20,
       30},
      {"RightUpperArm",
       1,
       {0.2f, 0.32f, 0.f},
       'x',
       {0.05f, 0.28f, 0},
       {0.14f, 0.f, 0.f},
       2.f,
       {1, 0, 0},
       30,
       60},
      {"RightLowerArm",
       6,
       {0.28f, 0.f, 0.f},
       'x',
       {0.045f, 0.25f, 0},
       {0.125f, 0.f, 0.f},
       1.5f,
       {1, 0, 0},
       30,
       60},
      {"RightHand",
       7,
       {0.25f, 0.f, 0.f},
       'b',
       {0.1f, 0.04f, 0.08f},
       {0.05f, 0.f, 0.f},
       0.5f,
       {1, 0, 0},
       20,
       30},
      {"LeftUpperLeg",
       0,
       {-0.1f, -0.1f, 0.f},
       'y',
       {0.07f, 0.42f, 0},
       {0.f, -0.21f, 0.f},
       6.f,
       {0, -1, 0},
       20,
       45},
      {"LeftLowerLeg",
       9,
       {0.f, -0.42f, 0.f},
       'y',
       {0.055f, 0.4f, 0},
       {0.f, -0.2f, 0.f},
       4.f,
       {0, -1, 0},
       10,
       45},
      {"LeftFoot",
       10,
       {0.f, -0.42f, 0.f},
       'b',
       {0.09f, 0.06f, 0.22f},
       {0.f, -0.03f, 0.05f},
       1.f,
       {0, -1, 0},
       10,
       30},
      {"RightUpperLeg",
       0,
       {0.1f, -0.1f, 0.f},
       'y',
       {0.07f, 0.42f, 0},
       {0.f, -0.21f, 0.f},
       6.f,
       {0, -1, 0},
       20,
       45},
      {"RightLowerLeg",
       12,
       {0.f, -0.42f, 0.f},
       'y',
       {0.055f, 0.4f, 0},
       {0.f, -0.2f, 0.f},
       4.f,
       {0, -1, 0},
       10,
       45},
      {"RightFoot",
       13,
       {0.f, -0.42f, 0.f},
       'b',
       {0.09f, 0.06f, 0.22f},
       {0.f, -0.03f, 0.05f},
       1.f,
       {0, -1, 0},
       10,
       30},
  }};
  return bones;
}

// Builds the ragdoll with its hips at `hips`; returns the bones' objects in table order.
inline std::vector<platform::GameObject*> BuildRagdoll(const glm::vec3& hips, bool kinematic = false,
                                                       const std::string& prefix = "") {
  using namespace platform;
  std::vector<GameObject*> objects;
  for (const RagdollBone& bone : RagdollBones()) {
    Transform* parent =
        bone.parent >= 0 ? objects[static_cast<std::size_t>(bone.parent)]->transform() : nullptr;
    GameObject* go = GameObject::Create(prefix + bone.name, parent);
    // Offsets add up down the chain. With the hips at y 1.6, a foot's origin is at 1.6 - 0.1 -
    // 0.42 - 0.42 = 0.66, and its box reaches down to 0.60. For the root, the table's local is
    // ignored and `hips` is used, which is a world position as it has no parent.
    go->transform()->SetLocalPosition(bone.parent >= 0 ? bone.local : hips);
    switch (bone.shape) {
      case 'b': {
        auto* box = go->AddComponent<BoxCollider>();
        box->SetSize(bone.size);
        box->SetCenter(bone.center);
        break;
      }
      case 's': {
        auto* sphere = go->AddComponent<SphereCollider>();
        sphere->SetRadius(bone.size.x);
        sphere->SetCenter(bone.center);
        break;
      }
      // Any letter other than 'b' and 's' lands here, and any but 'x' gives a capsule along y, so
      // a new shape needs its own case.
      default: {
        auto* capsule = go->AddComponent<CapsuleCollider>();
        capsule->SetRadius(bone.size.x);
        capsule->SetHeight(bone.size.y);
        capsule->SetDirection(bone.shape == 'x' ? 0 : 1);
        // The centre is shifted half a bone's length from the joint: an upper leg of 0.42 has it
        // at -0.21, so the bone's origin stays at the pivot.
        capsule->SetCenter(bone.center);
        break;
      }
    }
    auto* body = go->AddComponent<Rigidbody>();
    body->SetMass(bone.mass);
    // Kinematic bones hold their pose until the flag is cleared on each body; the joints are
    // created either way.
    body->SetIsKinematic(kinematic);
    body->SetAngularDrag(0.5f);
    if (bone.parent >= 0) {
      auto* joint = go->AddComponent<CharacterJoint>();
      // The parent's rigidbody already exists, because its whole setup ran in an earlier pass of
      // this loop.
      joint->SetConnectedBody(objects[static_cast<std::size_t>(bone.parent)]->GetComponent<Rigidbody>());
      joint->SetAxis(bone.axis);
      // The swing axis must not be parallel to the twist axis. Bones along y, up or down, take x;
      // the arms, along x in either direction, take z. Both choices are perpendicular.
      joint->SetSwingAxis(std::abs(bone.axis.y) > 0.5f ? glm::vec3(1.f, 0.f, 0.f) : glm::vec3(0.f, 0.f, 1.f));
      // For the head, a twist of 30 gives -30 to 30 degrees about its axis.
      joint->SetLowTwistLimit({-bone.twist});
      joint->SetHighTwistLimit({bone.twist});
      joint->SetSwing1Limit({bone.swing});
      joint->SetSwing2Limit({bone.swing});
    }
    // Added for every bone without exception, which keeps an object's index equal to its row in
    // the table.
    objects.push_back(go);
  }
  return objects;
}

}  // namespace test
