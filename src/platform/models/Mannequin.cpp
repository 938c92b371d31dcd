/*
 * Turns a handful of proportions into a humanoid template: a JSON tree of bones with ragdoll
 * components, plus renderers that refer to generated meshes and materials by resource path. Two
 * constant tables describe the centre and the left side; right-hand bones are found by swapping
 * the name's prefix and mirroring x. MakeMannequinTemplate sanitizes the parameters, lets BoneNode
 * recurse from the hips, and registers the providers its renderers need. Components are added
 * according to what ComponentRegistry knows at that moment, so component types must be registered
 * before a template is built, not merely before it is used.
 */
#include "platform/models/Mannequin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/resources/ComponentRegistry.h"
#include "platform/resources/Resources.h"

namespace platform {

namespace {

using B = HumanBodyBones;

// Rest positions in the root's space, in units of the height; x is scaled by the build where it is a
// width (shoulders, hips), not where it is a bone length.
struct Proportion {
  // Left side or centre; right-hand bones reach their row through LeftOf.
  B bone;
  float width;   // times height x build, mirrored for the right side
  float length;  // along the arm, times height, mirrored too
  float y;
  float z;
};
// A bone without a row here is placed at the root's origin by MannequinBonePosition.
constexpr Proportion kLeftAndCentre[] = {
    {B::Hips, 0.f, 0.f, 0.530f, 0.f},
    {B::Spine, 0.f, 0.f, 0.580f, 0.f},
    {B::Chest, 0.f, 0.f, 0.680f, 0.f},
    {B::Neck, 0.f, 0.f, 0.820f, 0.f},
    {B::Head, 0.f, 0.f, 0.870f, 0.f},
    {B::LeftShoulder, -0.020f, 0.f, 0.795f, 0.f},
    {B::LeftUpperArm, -0.105f, 0.f, 0.810f, 0.f},
    {B::LeftLowerArm, -0.105f, -0.172f, 0.810f, 0.f},
    {B::LeftHand, -0.105f, -0.322f, 0.810f, 0.f},
    {B::LeftUpperLeg, -0.052f, 0.f, 0.500f, 0.f},
    {B::LeftLowerLeg, -0.052f, 0.f, 0.265f, 0.f},
    {B::LeftFoot, -0.052f, 0.f, 0.045f, 0.f},
    {B::LeftToes, -0.052f, 0.f, 0.015f, 0.090f},
};

// Centre and right-hand bones come back unchanged. The lookup is dereferenced unchecked, so each
// bone named "Left..." needs a "Right..." counterpart.
B Mirror(B bone) {
  const std::string_view name = HumanBoneName(bone);
  if (name.rfind("Left", 0) != 0) return bone;
  return *HumanBoneFromName("Right" + std::string(name.substr(4)));
}

bool IsRight(B bone) {
  return HumanBoneName(bone).rfind("Right", 0) == 0;
}

bool IsLeft(B bone) {
  return HumanBoneName(bone).rfind("Left", 0) == 0;
}

// The inverse of Mirror for right-hand bones, which lets both tables list one side only. The 5 is
// the length of "Right".
B LeftOf(B bone) {
  if (!IsRight(bone)) return bone;
  return *HumanBoneFromName("Left" + std::string(HumanBoneName(bone).substr(5)));
}

// Ragdoll parts: collider (in the bone's space), share of the mass and the joint to the parent body.
enum class Shape { Box, Sphere, Capsule };
struct Part {
  B bone;  // left side or centre; the right side mirrors
  Shape shape;
  glm::vec3 center;  // times height
  glm::vec3 size;    // box: size; sphere: x radius; capsule: x radius, y height; times height
  // 0 for the arms, which lie along x in the rest pose, and 1 for the legs, which lie along y.
  int direction;     // capsule axis
  // A relative weight: the shares need not add up to 1, since PhysicsComponents divides by their
  // sum.
  float massShare;
  B parentBody;    // Hips for the hips itself (no joint)
  glm::vec3 axis;  // twist axis, left side
  glm::vec3 swingAxis;
  float lowTwist, highTwist, swing1, swing2;
};
// clang-format off
const Part kParts[] = {
  // bone               shape           center                  size                       dir mass   parent body         twist axis   swing axis   twist         swings
  {B::Hips,         Shape::Box,     {0.f, -0.010f, 0.f},    {0.190f, 0.120f, 0.130f},  0, 0.150f, B::Hips,         {0, 0, 0},   {0, 0, 0},   0.f,   0.f,   0.f,  0.f},
  {B::Spine,        Shape::Box,     {0.f, 0.045f, 0.f},     {0.170f, 0.090f, 0.120f},  0, 0.100f, B::Hips,         {0, 1, 0},   {1, 0, 0},   -10.f, 10.f,  25.f, 15.f},
  {B::Chest,        Shape::Box,     {0.f, 0.060f, 0.f},     {0.210f, 0.150f, 0.140f},  0, 0.170f, B::Spine,        {0, 1, 0},   {1, 0, 0},   -10.f, 10.f,  20.f, 12.f},
  {B::Head,         Shape::Sphere,  {0.f, 0.065f, 0.005f},  {0.065f, 0.f, 0.f},        0, 0.080f, B::Chest,        {0, 1, 0},   {1, 0, 0},   -45.f, 45.f,  35.f, 25.f},
  {B::LeftUpperArm, Shape::Capsule, {-0.086f, 0.f, 0.f},    {0.030f, 0.172f, 0.f},     0, 0.028f, B::Chest,        {-1, 0, 0},  {0, 0, 1},   -45.f, 45.f,  80.f, 70.f},
  {B::LeftLowerArm, Shape::Capsule, {-0.075f, 0.f, 0.f},    {0.026f, 0.150f, 0.f},     0, 0.017f, B::LeftUpperArm, {0, 1, 0},   {1, 0, 0},   -5.f,  140.f, 5.f,  5.f},
  {B::LeftHand,     Shape::Box,     {-0.050f, 0.f, 0.f},    {0.100f, 0.030f, 0.060f},  0, 0.006f, B::LeftLowerArm, {-1, 0, 0},  {0, 0, 1},   -30.f, 30.f,  60.f, 30.f},
  {B::LeftUpperLeg, Shape::Capsule, {0.f, -0.1175f, 0.f},   {0.050f, 0.235f, 0.f},     1, 0.100f, B::Hips,         {0, -1, 0},  {1, 0, 0},   -30.f, 30.f,  70.f, 30.f},
  {B::LeftLowerLeg, Shape::Capsule, {0.f, -0.110f, 0.f},    {0.037f, 0.220f, 0.f},     1, 0.045f, B::LeftUpperLeg, {1, 0, 0},   {0, 1, 0},   -5.f,  140.f, 5.f,  5.f},
  {B::LeftFoot,     Shape::Box,     {0.f, -0.0225f, 0.040f},{0.060f, 0.045f, 0.150f},  0, 0.015f, B::LeftLowerLeg, {1, 0, 0},   {0, 1, 0},   -35.f, 35.f,  10.f, 10.f},
};
// clang-format on

std::string PathOf(B bone) {
  // Collects names from the bone up to its topmost ancestor, then joins them in reverse. The path
  // therefore starts at the top bone, not at the root object's name.
  std::vector<std::string> names;
  for (std::optional<B> b = bone; b; b = HumanBoneParent(*b)) names.emplace_back(HumanBoneName(*b));
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
  return path;
}

Json Vec(const glm::vec3& v) {
  return Json::array({v.x, v.y, v.z});
}

// Reflects a position or a direction. Rotation axes need the opposite signs, see mirrorAxis below.
glm::vec3 MirrorX(glm::vec3 v, bool right) {
  if (right) v.x = -v.x;
  return v;
}

// Builds the component list for `bone` from its table row. `part` is the left or centre row even
// when `bone` is on the right, so the side is taken from `bone`. Expects sanitized parameters.
Json PhysicsComponents(const MannequinParams& p, const Part& part, B bone) {
  const bool right = IsRight(bone);
  const float h = p.height;
  const float b = p.build;
  Json list = Json::array();
  if (ComponentRegistry::Find("Rigidbody")) {
    // Limb rows count twice because each stands for two bodies, which makes the masses add up to
    // p.mass. The shares sum to 0.922, so at 70 kg the hips get 70 * 0.150 / 0.922, about 11.4 kg.
    float total = 0.f;
    for (const Part& q : kParts) total += q.massShare * (IsLeft(q.bone) ? 2.f : 1.f);
    list.push_back({{"type", "Rigidbody"},
                    {"mass", p.mass * part.massShare / total},
                    {"drag", 0.05f},
                    {"angularDrag", 0.5f}});
  }
  // Widths of the trunk scale with the build; lengths along limbs with the height only.
  const bool trunk = part.bone == B::Hips || part.bone == B::Spine || part.bone == B::Chest;
  // Only the centre needs mirroring; the shapes themselves are symmetric in x.
  const glm::vec3 center = MirrorX(part.center * h, right);
  // Merges the shape's own keys into the common ones, and adds nothing when the collider type is
  // not registered.
  auto collider = [&](const char* type, const Json& shape) {
    if (!ComponentRegistry::Find(type)) return;
    Json c = {{"type", type}, {"center", Vec(center)}};
    c.update(shape);
    list.push_back(std::move(c));
  };
  if (part.shape == Shape::Box) {
    // For a height of 1.8 and a build of 1.2 the chest is 0.210 * 1.8 * 1.2 = 0.4536 wide but
    // 0.150 * 1.8 = 0.27 tall.
    glm::vec3 size = part.size * h;
    size.x *= trunk ? b : 1.f;
    size.z *= trunk || part.bone == B::LeftFoot ? b : 1.f;
    collider("BoxCollider", {{"size", Vec(size)}});
  } else if (part.shape == Shape::Sphere) {
    // The head's radius follows the height alone, whatever the build.
    collider("SphereCollider", {{"radius", part.size.x * h}});
  } else {
    collider("CapsuleCollider",
             {{"radius", part.size.x * h * b}, {"height", part.size.y * h}, {"direction", part.direction}});
  }
  if (part.bone != B::Hips && ComponentRegistry::Find("CharacterJoint")) {
    // Mirror leaves centre bones alone, so the right upper arm connects to the chest while the
    // right lower arm connects to the right upper arm.
    const B parent = IsRight(bone) ? Mirror(part.parentBody) : part.parentBody;
    // Mirroring a rotation axis: x stays, y and z flip, so twists and swings keep their anatomical sense.
    auto mirrorAxis = [right](glm::vec3 a) { return right ? glm::vec3(a.x, -a.y, -a.z) : a; };
    // The lower arm's {0, 1, 0} becomes {0, -1, 0} on the right. Its twist range is uneven, -5 to
    // 140, so without the flip the right forearm would bend the opposite way along z.
    glm::vec3 axis = mirrorAxis(part.axis);
    // Axes along the arm point the other way on the right; that is a direction, not a rotation axis.
    if (part.bone == B::LeftUpperArm || part.bone == B::LeftHand) axis = MirrorX(part.axis, right);
    list.push_back({{"type", "CharacterJoint"},
                    {"connectedBody", PathOf(parent)},
                    {"axis", Vec(axis)},
                    {"swingAxis", Vec(mirrorAxis(part.swingAxis))},
                    {"lowTwistLimit", {{"limit", part.lowTwist}}},
                    {"highTwistLimit", {{"limit", part.highTwist}}},
                    {"swing1Limit", {{"limit", part.swing1}}},
                    {"swing2Limit", {{"limit", part.swing2}}},
                    {"enableProjection", true}});
  }
  return list;
}

// Null for bones without a body of their own (neck, shoulders, toes); they stay plain nodes that
// move with their parent.
const Part* PartOf(B bone) {
  const B left = LeftOf(bone);
  for (const Part& part : kParts) {
    if (part.bone == left) return &part;
  }
  return nullptr;
}

// Builds the node for `bone` and, by recursion, everything below it, so one call on the hips
// yields the whole skeleton.
Json BoneNode(const MannequinParams& p, B bone) {
  const auto parent = HumanBoneParent(bone);
  // A plain difference of root-space positions is enough because the rest pose gives no node a
  // rotation or scale. At a height of 1.8 the left lower arm sits -0.172 * 1.8 = -0.3096 along x
  // from the upper arm. A bone without a parent keeps its root-space position.
  const glm::vec3 local =
      MannequinBonePosition(p, bone) - (parent ? MannequinBonePosition(p, *parent) : glm::vec3(0.f));
  Json node = {{"name", std::string(HumanBoneName(bone))}, {"transform", {{"position", Vec(local)}}}};
  if (const Part* part = PartOf(bone)) {
    Json components = PhysicsComponents(p, *part, bone);
    if (!components.empty()) node["components"] = components;
  }
  Json children = Json::array();
  for (int i = 0; i < kHumanBoneCount; ++i) {
    // An empty parent never compares equal to a bone, so a top bone is not picked up as a child.
    if (HumanBoneParent(BoneAt(i)) == bone) children.push_back(BoneNode(p, BoneAt(i)));
  }
  if (!children.empty()) node["children"] = children;
  return node;
}

void RegisterAsset(const std::string& path, std::function<AssetPtr()> make) {
  // Built once on first load, then cached by Resources like any asset.
  Resources::RegisterProvider(path, std::move(make));
}

std::shared_ptr<Material> MakeMaterial(const glm::vec4& color) {
  auto m = std::make_shared<Material>();
  m->SetColor(color);
  return m;
}

// The bone paths must follow BoneAt order: the meshes' weights and bind poses use the same
// indices, and another order would attach vertices to the wrong bones.
Json SkinnedRenderer(const std::string& mesh, const std::string& material) {
  Json bones = Json::array();
  for (int i = 0; i < kHumanBoneCount; ++i) bones.push_back(PathOf(BoneAt(i)));
  return {{"type", "SkinnedMeshRenderer"},
          {"mesh", mesh},
          {"material", material},
          {"bones", bones},
          {"rootBone", "Hips"}};
}

}  // namespace

// These keys are the field names content uses in JSON, so renaming one breaks existing assets.
// Ranges are not checked here; Sanitized does that later.
void MannequinParams::Describe(FieldSet<MannequinParams>& fields) {
  fields.Field("name", &MannequinParams::name)
      .Field("height", &MannequinParams::height)
      .Field("build", &MannequinParams::build)
      .Field("bodyColor", &MannequinParams::bodyColor)
      .Field("jointColor", &MannequinParams::jointColor)
      .Field("bodyMaterial", &MannequinParams::bodyMaterial)
      .Field("jointMaterial", &MannequinParams::jointMaterial)
      .Field("mass", &MannequinParams::mass);
}

// Sanitizing twice gives the same result as once, so the functions below can each do it without
// tracking whether a caller already has.
MannequinParams MannequinParams::Sanitized() const {
  MannequinParams p = *this;
  p.height = std::clamp(height, 1.2f, 2.4f);
  p.build = std::clamp(build, 0.6f, 1.6f);
  p.mass = std::clamp(mass, 10.f, 300.f);
  if (p.name.empty()) p.name = "Mannequin";
  if (p.bodyMaterial.empty()) p.bodyMaterial = "mannequin_body";
  // "metal" becomes "metal_xbot@black"; a name that already contains the marker is kept.
  if (p.jointMaterial.find("xbot@black") == std::string::npos) p.jointMaterial += "_xbot@black";
  // Both names end up as resource paths under one folder, so equal names would make two materials
  // share a path. This must follow the line above, which can still change the joint name. With
  // "xbot@black" for both, the body's becomes "xbot@black_body".
  if (p.bodyMaterial == p.jointMaterial) p.bodyMaterial += "_body";
  return p;
}

glm::vec3 MannequinBonePosition(const MannequinParams& params, HumanBodyBones bone) {
  const MannequinParams p = params.Sanitized();
  const B left = LeftOf(bone);
  for (const Proportion& r : kLeftAndCentre) {
    if (r.bone != left) continue;
    glm::vec3 v{(r.width * p.build + r.length) * p.height, r.y * p.height, r.z * p.height};
    return MirrorX(v, IsRight(bone));
  }
  return glm::vec3(0.f);
}

MannequinAssets RegisterMannequinAssets(const MannequinParams& params, const std::string& resourcePath) {
  const MannequinParams p = params.Sanitized();
  MannequinAssets a{resourcePath + "/BodyMesh", resourcePath + "/JointsMesh",
                    resourcePath + "/" + p.bodyMaterial, resourcePath + "/" + p.jointMaterial,
                    resourcePath + "/ShadowMesh"};
  // The providers run later, after this call has returned, so they capture the parameters by
  // value.
  RegisterAsset(a.bodyMesh, [p] { return MakeMannequinBodyMesh(p); });
  RegisterAsset(a.jointsMesh, [p] { return MakeMannequinJointsMesh(p); });
  RegisterAsset(a.shadowMesh, [p] { return MakeMannequinShadowMesh(p); });
  RegisterAsset(a.bodyMaterial, [c = p.bodyColor] { return MakeMaterial(c); });
  RegisterAsset(a.jointMaterial, [c = p.jointColor] { return MakeMaterial(c); });
  return a;
}

std::shared_ptr<Template> MakeMannequinTemplate(const MannequinParams& params,
                                                const std::string& resourcePath) {
  // Sanitized here as well, because BoneNode and PhysicsComponents use the height, build and mass
  // as given.
  const MannequinParams p = params.Sanitized();
  Json root = {{"name", p.name}, {"components", Json::array({{{"type", "Animator"}}})}};
  Json children = Json::array({BoneNode(p, B::Hips)});
  if (ComponentRegistry::Find("SkinnedMeshRenderer")) {
    // Registers the providers behind the paths that the two renderers name.
    const MannequinAssets assets = RegisterMannequinAssets(p, resourcePath);
    // One coarse caster stands for both meshes in the shadow map.
    Json body = SkinnedRenderer(assets.bodyMesh, assets.bodyMaterial);
    body["shadowMesh"] = assets.shadowMesh;
    Json joints = SkinnedRenderer(assets.jointsMesh, assets.jointMaterial);
    joints["castShadows"] = false;
    children.push_back({{"name", "Body"}, {"components", Json::array({body})}});
    children.push_back({{"name", "Joints"}, {"components", Json::array({joints})}});
  }
  // The array is copied into the root, so the renderer nodes have to be appended before this.
  root["children"] = children;
  return std::make_shared<Template>(std::move(root), resourcePath + " (generated)");
}

void RegisterMannequin() {
  // The default model's meshes and materials are there from the start, so content can name them (a marker
  // in the joints' black) before the model itself is first loaded.
  RegisterMannequinAssets(MannequinParams(), "Models/Mannequin");
  // The template is built inside the provider, so component types registered between this call and
  // the first load are still taken into account.
  RegisterAsset("Models/Mannequin",
                [] { return MakeMannequinTemplate(MannequinParams(), "Models/Mannequin"); });
  Resources::RegisterJsonType("Mannequin", [](const Json& json, const ContentLocation& where) -> AssetPtr {
    MannequinParams params;
    ContentReader reader(where.file, nullptr);
    // The input is const and its type tag is not a mannequin field, so the tag is removed from a
    // copy.
    Json fields = json;
    fields.erase("$type");
    content::Read(fields, params, reader, "");
    std::string path = where.file;
    // "Models/Enemy.json" becomes "Models/Enemy", which puts its body mesh at
    // "Models/Enemy/BodyMesh". The size test keeps a bare ".json" from turning into an empty path.
    if (path.size() > 5 && path.ends_with(".json")) path.resize(path.size() - 5);
    return MakeMannequinTemplate(params, path);
  });
}

}  // namespace platform
