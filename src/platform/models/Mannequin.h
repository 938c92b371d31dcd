#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/animation/HumanBodyBones.h"
#include "platform/resources/ContentReader.h"
#include "platform/resources/Template.h"

namespace platform {

class Mesh;

// What tells one mannequin from another: size, build, colours and names.
struct MannequinParams {
  std::string name = "Mannequin";  // the root object's name
  float height = 1.8f;             // metres, top of the head above the soles (1.2 to 2.4)
  float build = 1.f;               // girth and shoulder and hip width (0.6 slender to 1.6 heavy)
  glm::vec4 bodyColor{0.72f, 0.74f, 0.78f, 1.f};
  glm::vec4 jointColor{0.07f, 0.07f, 0.08f, 1.f};
  // Material names; the joints' always contains "xbot@black", so that painting a defeated character keeps
  // them black.
  std::string bodyMaterial = "mannequin_body";
  std::string jointMaterial = "xbot@black_joints";
  float mass = 70.f;  // kilograms, all bodies together

  static void Describe(FieldSet<MannequinParams>& fields);
  // Clamped into the ranges above; a joint material name without "xbot@black" gets it appended.
  MannequinParams Sanitized() const;
};

// The mannequin as a template: an Animator on the root with the standard humanoid bones below it in a
// T-pose facing +Z (feet on the root's origin), two skinned meshes ("Body" and "Joints", one material each;
// the body casts the shadow of both through its coarse shadow mesh)
// and a ragdoll: a collider, rigidbody and (but for the hips) character joint with human limits on the hips,
// spine, chest, head, upper and lower arms, hands, upper and lower legs and feet. Physics and rendering
// components are left out when their types are not registered (tools and tests without them).
//
// Content gets the default mannequin at "Models/Mannequin", and others from JSON assets:
//   { "$type": "Mannequin", "name": "Enemy", "height": 1.85, "build": 1.2, "bodyColor": [0.6, 0.1, 0.1, 1] }
std::shared_ptr<Template> MakeMannequinTemplate(const MannequinParams& params,
                                                const std::string& resourcePath);

// Where a bone sits in the rest pose, in the root's space, for these proportions.
glm::vec3 MannequinBonePosition(const MannequinParams& params, HumanBodyBones bone);

// The skinned meshes, in the root's space with one bind pose per humanoid bone (bone i of the weights is
// HumanBodyBones i). The shadow mesh is a coarse stand-in for body and joints together, drawn only into the
// shadow map.
std::shared_ptr<Mesh> MakeMannequinBodyMesh(const MannequinParams& params);
std::shared_ptr<Mesh> MakeMannequinJointsMesh(const MannequinParams& params);
std::shared_ptr<Mesh> MakeMannequinShadowMesh(const MannequinParams& params);

// The resource paths of a model's meshes and materials ("<path>/BodyMesh", "<path>/JointsMesh",
// "<path>/<material name>", "<path>/ShadowMesh"), made on first load.
struct MannequinAssets {
  std::string bodyMesh;
  std::string jointsMesh;
  std::string bodyMaterial;
  std::string jointMaterial;
  std::string shadowMesh;
};
MannequinAssets RegisterMannequinAssets(const MannequinParams& params, const std::string& resourcePath);

// Registers the "Mannequin" asset type and the default "Models/Mannequin".
void RegisterMannequin();

}  // namespace platform
