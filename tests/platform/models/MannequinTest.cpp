/*
 * Checks the generated mannequin: its proportions, its meshes and how they follow the bones, and
 * its loading as a resource. MannequinParams go either into Make, which builds a template and
 * instantiates it, or straight into the mesh functions when no scene object is needed. Skinning
 * tests pose the bones through the Animator and then compare or probe the surface that the skin
 * matrices give. Body and joints are two separate skins, in that order, and several tests rely on
 * it. Sizes are mostly checked as fractions of the height, so one number serves for all heights.
 */
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "PosedSurface.h"
#include "platform/animation/Animator.h"
#include "platform/core/MathUtil.h"
#include "platform/models/Mannequin.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTypes.h"
#include "platform/resources/Resources.h"
#include "support/SceneFixture.h"

namespace {

using platform::Animator;
using platform::GameObject;
using platform::HumanBodyBones;
using platform::MannequinParams;
using B = HumanBodyBones;

class MannequinTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    platform::RegisterAnimationTypes();
    platform::RegisterMannequin();
    app->AddSystem<platform::AnimatorSystem>();
  }
  // The object stays in the scene, so tests that build several destroy each one themselves. The
  // template name is also the path under which its parts can be loaded, such as
  // "Models/Test/ShadowMesh".
  Animator* Make(const MannequinParams& p) {
    GameObject* go = platform::MakeMannequinTemplate(p, "Models/Test")->Instantiate();
    return go->GetComponent<Animator>();
  }
};

TEST_F(MannequinTest, IsAHumanWithAdultProportionsAtAnyHeightAndBuild) {
  for (float height : {1.5f, 1.8f, 2.1f}) {
    for (float build : {0.8f, 1.f, 1.3f}) {
      MannequinParams p;
      p.height = height;
      p.build = build;
      Animator* a = Make(p);
      ASSERT_TRUE(a->isHuman());
      auto y = [&](B b) { return a->GetBoneTransform(b)->position().y; };
      auto at = [&](B b) { return a->GetBoneTransform(b)->position(); };
      // The hips sit at 0.53 of the height whatever the build: 0.954 for a height of 1.8.
      EXPECT_NEAR(y(B::Hips) / height, 0.53f, 0.01f);
      EXPECT_GT(y(B::Head), 0.85f * height);
      EXPECT_LT(y(B::Head), 0.9f * height);
      // Legs about half the height, arms (shoulder to wrist) about a third, equal on both sides.
      const float leg = glm::length(at(B::LeftUpperLeg) - at(B::LeftLowerLeg)) +
                        glm::length(at(B::LeftLowerLeg) - at(B::LeftFoot));
      // Adds the two bone lengths instead of measuring shoulder to wrist, so the result would not
      // change if the arm were bent.
      const float arm = glm::length(at(B::RightUpperArm) - at(B::RightLowerArm)) +
                        glm::length(at(B::RightLowerArm) - at(B::RightHand));
      EXPECT_NEAR(leg / height, 0.455f, 0.01f);
      EXPECT_NEAR(arm / height, 0.322f, 0.01f);
      EXPECT_NEAR(at(B::LeftHand).x, -at(B::RightHand).x, 1e-5f);
      // The build widens the shoulders, not the arms.
      EXPECT_NEAR(at(B::RightUpperArm).x, 0.105f * height * build, 1e-4f);
      // T-pose facing +Z with identity bone rotations, so clips apply as authored.
      EXPECT_EQ(a->GetBoneTransform(B::LeftLowerArm)->localRotation(), glm::quat(1.f, 0.f, 0.f, 0.f));
      // The toes lie on the +Z side of the ankle, which shows which way the body faces.
      EXPECT_GT(at(B::LeftToes).z, at(B::LeftFoot).z);
      // Removes the object at once, so the nine combinations do not pile up in the scene.
      platform::DestroyImmediate(a->gameObject());
    }
  }
}

TEST_F(MannequinTest, ParamsAreKeptInRangeAndTheJointMaterialStaysBlackOnKill) {
  MannequinParams p;
  // Both values are out of range on purpose: 9 comes back as 2.4, the upper limit of the height,
  // and 0 as 0.6, the lower limit of the build.
  p.height = 9.f;
  p.build = 0.f;
  p.jointMaterial = "joints";
  p.bodyMaterial = "";
  const MannequinParams s = p.Sanitized();
  EXPECT_EQ(s.height, 2.4f);
  EXPECT_EQ(s.build, 0.6f);
  // The tag is worked in even though the caller asked for plain "joints". The body must stay
  // without it, also when its empty name is replaced by a default.
  EXPECT_NE(s.jointMaterial.find("xbot@black"), std::string::npos);
  EXPECT_FALSE(s.bodyMaterial.empty());
  EXPECT_EQ(s.bodyMaterial.find("xbot@black"), std::string::npos);
}

TEST_F(MannequinTest, SkinnedMeshesBindEveryVertexToARealBoneAndCoverTheBody) {
  MannequinParams p;
  for (const auto& mesh : {platform::MakeMannequinBodyMesh(p), platform::MakeMannequinJointsMesh(p)}) {
    ASSERT_GT(mesh->vertexCount(), 100);
    // One bind pose for each human bone, in BoneAt order, so a vertex's bone index can be used
    // directly for both.
    EXPECT_EQ(mesh->bindposes().size(), static_cast<std::size_t>(platform::kHumanBoneCount));
    ASSERT_EQ(mesh->boneWeights().size(), static_cast<std::size_t>(mesh->vertexCount()));
    for (const auto& w : mesh->boneWeights()) {
      ASSERT_GE(w.boneIndex[0], 0);
      ASSERT_LT(w.boneIndex[0], platform::kHumanBoneCount);
      // With weights that do not add up to 1, the blended position would be scaled towards or away
      // from the origin.
      ASSERT_FLOAT_EQ(w.weight.x + w.weight.y + w.weight.z + w.weight.w, 1.f);
    }
    EXPECT_EQ(mesh->indexCount() % 3, 0u);
  }
  const auto body = platform::MakeMannequinBodyMesh(p);
  const auto& b = body->bounds();
  // Centre plus extents is the top of the box, centre minus extents the bottom.
  EXPECT_NEAR(b.center.y + b.extents.y, 1.8f, 0.03f);  // top of the head
  EXPECT_NEAR(b.center.y - b.extents.y, 0.f, 0.02f);   // soles
  // 0.527 * 1.8 is about 0.949 to each side, so the span is a little more than the height.
  EXPECT_NEAR(b.extents.x, 0.527f * 1.8f, 0.03f);      // fingertips of the T-pose
  // Each vertex lies near the bone that moves it: pieces are skinned to their own bones.
  const auto& v = body->vertices();
  // Every seventh vertex is enough of a sample.
  for (std::size_t i = 0; i < v.size(); i += 7) {
    const auto bone = platform::BoneAt(body->boneWeights()[i].boneIndex[0]);
    // The bind pose matrix moves a point from model space into the bone's own space, where the
    // bone is the origin. The length of the result is thus the distance from vertex to bone.
    const glm::vec3 inBone =
        glm::vec3(body->bindposes()[static_cast<std::size_t>(platform::Index(bone))] * glm::vec4(v[i], 1.f));
    EXPECT_LT(glm::length(inBone), 0.5f) << platform::HumanBoneName(bone);
  }
}

TEST_F(MannequinTest, FitsThePhoneTriangleBudgetWithOneCoarseShadowCaster) {
  platform::RegisterRenderTypes();
  for (float build : {0.6f, 1.f, 1.6f}) {
    MannequinParams p;
    p.build = build;
    // The budget is for both visible meshes together. Three indices make a triangle, hence the
    // division by 3 below.
    const std::size_t main =
        platform::MakeMannequinBodyMesh(p)->indexCount() + platform::MakeMannequinJointsMesh(p)->indexCount();
    const auto shadow = platform::MakeMannequinShadowMesh(p);
    EXPECT_LE(main / 3, 4000u);
    EXPECT_LE(shadow->indexCount() / 3, 1500u);
    // The stand-in covers what it stands for.
    const auto body = platform::MakeMannequinBodyMesh(p);
    // Comparing the extents catches a coarse mesh that leaves out a hand or a foot.
    EXPECT_LT(glm::length(shadow->bounds().extents - body->bounds().extents), 0.03f);
    // With equal bind poses the shadow mesh can be posed by the skin matrices computed for the
    // body.
    EXPECT_EQ(shadow->bindposes(), body->bindposes());
  }
  const auto skins = Make({})->gameObject()->GetComponentsInChildren<platform::SkinnedMeshRenderer>();
  ASSERT_EQ(skins.size(), 2u);
  // Compares pointers: the skin must use the very mesh the resource path gives, not an equal copy.
  EXPECT_EQ(skins[0]->shadowMesh(), platform::Resources::Load<platform::Mesh>("Models/Test/ShadowMesh"));
  EXPECT_TRUE(skins[0]->castShadows());
  EXPECT_FALSE(skins[1]->castShadows());  // the body's stand-in casts the joints' shadow too
}

TEST_F(MannequinTest, StaysClosedWithEveryJointBentToItsLimits) {
  platform::RegisterRenderTypes();
  using platform::math::Euler;
  // Angles are in degrees about X, Y and Z. Bones that a pose does not name stay at rest.
  struct Pose {
    const char* name;
    std::vector<std::pair<B, glm::vec3>> bends;  // applied to both sides
  };
  // The poses push the joints in opposite directions: "crouch" folds hips and knees while "arch"
  // bends the body back, and "guard" and "reach" turn the arms by the same amounts with opposite
  // signs.
  const Pose kPoses[] = {
      {"rest", {}},
      {"crouch",
       {{B::Spine, {25, 0, 0}},
        {B::Chest, {20, 0, 0}},
        {B::LeftUpperLeg, {-90, 0, 0}},
        {B::LeftLowerLeg, {140, 0, 0}},
        {B::LeftFoot, {-35, 0, 0}},
        {B::LeftToes, {30, 0, 0}}}},
      {"arch",
       {{B::Spine, {-25, 10, 15}},
        {B::Chest, {-20, -10, 12}},
        {B::Neck, {-30, 0, 0}},
        {B::Head, {-35, 45, 25}},
        {B::LeftUpperLeg, {70, 0, 30}},
        {B::LeftFoot, {35, 0, 0}}}},
      {"guard",
       {{B::LeftShoulder, {0, 20, 20}},
        {B::LeftUpperArm, {0, 80, 70}},
        {B::LeftLowerArm, {0, 140, 0}},
        {B::LeftHand, {0, 60, 30}},
        {B::Neck, {30, 0, 0}},
        {B::Head, {35, -45, -25}}}},
      {"reach",
       {{B::LeftShoulder, {0, -20, -20}},
        {B::LeftUpperArm, {0, -80, -70}},
        {B::LeftLowerArm, {0, -140, 0}},
        {B::LeftHand, {0, -60, -30}}}},
  };
  for (float build : {0.6f, 1.f, 1.6f}) {
    MannequinParams p;
    p.build = build;
    Animator* a = Make(p);
    const auto skins = a->gameObject()->GetComponentsInChildren<platform::SkinnedMeshRenderer>();
    for (const Pose& pose : kPoses) {
      // A pose sets only the bones it names, so without this the knees of "crouch" would still be
      // bent in "arch".
      for (int i = 0; i < platform::kHumanBoneCount; ++i)
        a->GetBoneTransform(platform::BoneAt(i))->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
      for (const auto& [bone, degrees] : pose.bends) {
        a->GetBoneTransform(bone)->SetLocalRotation(Euler(degrees));
        const std::string name(platform::HumanBoneName(bone));
        // Dropping the four letters of "Left" turns "LeftFoot" into "RightFoot". Mirroring across
        // the body's middle keeps the turn about X and flips Y and Z, so (0, 80, 70) becomes (0,
        // -80, -70). Bones without a side, such as the spine, are set once.
        if (name.rfind("Left", 0) == 0)
          a->GetBoneTransform(*platform::HumanBoneFromName("Right" + name.substr(4)))
              ->SetLocalRotation(Euler(degrees.x, -degrees.y, -degrees.z));
      }
      // Both skins go into one surface, since a gap in one may be covered by the other.
      test::PosedSurface seen;
      for (platform::SkinnedMeshRenderer* skin : skins) seen.Add(*skin);
      // The shadow mesh has no second skin to cover for it, so it must be closed alone. It is
      // posed with the body's matrices.
      test::PosedSurface shadow;
      shadow.Add(*skins[0]->shadowMesh(), skins[0]->ComputeSkinMatrices());
      for (const auto* surface : {&seen, &shadow}) {
        const auto holes = test::Holes(*surface, *a, p.height, build);
        // The message is built only when the check fails, so holes.front() is not reached with an
        // empty list.
        EXPECT_TRUE(holes.empty()) << pose.name << ", build " << build
                                   << (surface == &shadow ? ", shadow" : "") << ": " << holes.size()
                                   << " holes, first at " << holes.front();
      }
    }
    platform::DestroyImmediate(a->gameObject());
  }
}

TEST_F(MannequinTest, SolesRestOnTheGroundInsideTheFeetColliders) {
  for (float height : {1.5f, 1.8f, 2.1f}) {
    MannequinParams p;
    p.height = height;
    const auto body = platform::MakeMannequinBodyMesh(p);
    const auto& v = body->vertices();
    float lowest = 1e9f;
    for (const glm::vec3& x : v) lowest = std::min(lowest, x.y);
    // The soles may not reach below the ground, and may float by at most half a percent of the
    // height: 9 mm at 1.8.
    EXPECT_GE(lowest, 0.f);
    EXPECT_LT(lowest, 0.005f * height);
    // The ragdoll's foot is a box from the heel to the toe tips under the ankle: a lying foot rests on it.
    const glm::vec3 ankle = platform::MannequinBonePosition(p, B::LeftFoot);
    for (std::size_t i = 0; i < v.size(); ++i) {
      const auto bone = platform::BoneAt(body->boneWeights()[i].boneIndex[0]);
      // Looks at the first bone slot only and skips the rest of the body. The left foot stands for
      // both.
      if (bone != B::LeftFoot && bone != B::LeftToes) continue;
      // Measured from the ankle and divided by the height, so the same box fits all three sizes.
      const glm::vec3 local = (v[i] - ankle) / height;
      EXPECT_LE(std::abs(local.x), 0.0305f);
      EXPECT_GE(local.y, -0.045f);
      // The box is centred 0.040 ahead of the ankle and reaches 0.075 each way, from -0.035 to
      // 0.115. At a height of 1.8 that is 6.3 cm behind the ankle and 20.7 cm in front.
      EXPECT_GE(local.z, 0.040f - 0.075f);
      EXPECT_LE(local.z, 0.040f + 0.075f);
    }
  }
}

TEST_F(MannequinTest, TheSkinsFollowTheBonesFromTheBindPose) {
  platform::RegisterRenderTypes();
  MannequinParams p;
  p.name = "Enemy";
  p.jointMaterial = "enemy_xbot@black";
  p.bodyMaterial = "enemy_red";
  Animator* a = Make(p);
  const auto skins = a->gameObject()->GetComponentsInChildren<platform::SkinnedMeshRenderer>();
  ASSERT_EQ(skins.size(), 2u);
  // The names also pin the order: the body is skin 0 and the joints are skin 1.
  EXPECT_EQ(skins[0]->sharedMaterial()->name(), "enemy_red");
  EXPECT_EQ(skins[1]->sharedMaterial()->name(), "enemy_xbot@black");
  for (platform::SkinnedMeshRenderer* skin : skins) {
    // The bone list must follow BoneAt order, because the vertices refer to bones by index. Two
    // swapped entries would attach parts of the mesh to the wrong bone.
    ASSERT_EQ(skin->bones().size(), static_cast<std::size_t>(platform::kHumanBoneCount));
    for (int i = 0; i < platform::kHumanBoneCount; ++i)
      EXPECT_EQ(skin->bones()[static_cast<std::size_t>(i)].get(), a->GetBoneTransform(platform::BoneAt(i)));
    // At rest every skin matrix is the identity: the mesh shows as built.
    for (const glm::mat4& m : skin->ComputeSkinMatrices())
      for (int c = 0; c < 4; ++c) EXPECT_LT(glm::length(m[c] - glm::mat4(1.f)[c]), 1e-4f);
  }
  // A bent elbow carries the forearm's vertices with it.
  a->GetBoneTransform(B::LeftLowerArm)->SetLocalRotation(platform::math::Euler(0.f, 90.f, 0.f));
  // The hand itself was not turned. Its matrix changes only because it hangs below the elbow, so
  // this also checks that the turn passes down the chain.
  const glm::mat4 m = skins[0]->ComputeSkinMatrices()[static_cast<std::size_t>(platform::Index(B::LeftHand))];
  // A point 10 cm beyond the left wrist, given where it lies in the rest pose; the left arm points
  // along -X. The skin matrix takes such rest positions straight to posed ones.
  const glm::vec3 restTip = platform::MannequinBonePosition(p, B::LeftHand) + glm::vec3(-0.1f, 0.f, 0.f);
  const glm::vec3 handTip = glm::vec3(m * glm::vec4(restTip, 1.f));
  EXPECT_GT(handTip.z, 0.3f);  // swung forward, not left behind
}

TEST_F(MannequinTest, ContentGetsTheDefaultAndParameterisedModels) {
  auto def = platform::Resources::Load<platform::Template>("Models/Mannequin");
  ASSERT_NE(def, nullptr);
  GameObject* standard = def->Instantiate();
  EXPECT_EQ(standard->name(), "Mannequin");
  // The default height is 1.8, so the hips are expected at 0.954.
  EXPECT_NEAR(standard->GetComponent<Animator>()->GetBoneTransform(B::Hips)->position().y, 0.53f * 1.8f,
              1e-3f);

  // The content root is global, so it is remembered here and put back at the end. Otherwise later
  // loads would look in a temporary folder that no longer exists.
  const std::filesystem::path content = platform::Resources::contentRoot();
  test::TempDir dir;
  dir.Write("Models/Tall.json", R"({"$type": "Mannequin", "name": "Enemy", "height": 2.0, "build": 1.2,
                                    "bodyColor": [0.6, 0.1, 0.1, 1]})");
  dir.Write("Models/Bad.json", R"({"$type": "Mannequin", "colour": [1, 0, 0, 1]})");
  platform::Resources::SetContentRoot(dir.path());
  auto tall = platform::Resources::Load<platform::Template>("Models/Tall");
  ASSERT_NE(tall, nullptr);
  GameObject* enemy = tall->Instantiate();
  EXPECT_EQ(enemy->name(), "Enemy");
  // A height of 2.0 from the file puts the hips at 1.06, which shows that the JSON value reached
  // the model.
  EXPECT_NEAR(enemy->GetComponent<Animator>()->GetBoneTransform(B::Hips)->position().y, 0.53f * 2.f, 1e-3f);
  test::LogCapture log;
  // A field the type does not know, here "colour", fails the whole load instead of being skipped,
  // and the log names both file and field.
  EXPECT_EQ(platform::Resources::Load("Models/Bad"), nullptr);
  EXPECT_TRUE(log.Contains("Models/Bad.json: /colour: unknown field"));
  platform::Resources::SetContentRoot(content);
}

}  // namespace
