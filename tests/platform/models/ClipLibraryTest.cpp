#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/animation/Animator.h"
#include "platform/core/MathUtil.h"
#include "platform/models/Mannequin.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTypes.h"
#include "platform/resources/Resources.h"
#include "support/SceneFixture.h"

#include "PosedSurface.h"

namespace {

using platform::Animator;
using platform::HumanBodyBones;
using B = HumanBodyBones;

struct ClipCase {
  const char* path;
  bool loop;
};
const ClipCase kClips[] = {
    {"Animations/FighterStance", true},
    {"Animations/EnemyWalk", true},
    {"Animations/EnemyRun", true},
    {"Animations/EnemyGuardShield", true},
    {"Animations/EnemyPunch", false},
    {"Animations/EnemyKick", false},
    {"Animations/EnemySlashOverhead", false},
    {"Animations/EnemySlashSide", false},
};

// Every clip of the library on the mannequin: it loads, keeps a foot on the ground all the way through,
// never turns a bone faster than a person can, and a one-shot move ends in the pose it started from.
class ClipLibraryTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    platform::RegisterAnimationTypes();
    platform::RegisterRenderTypes();
    animator =
        platform::MakeMannequinTemplate({}, "Models/ClipTest")->Instantiate()->GetComponent<Animator>();
    animator->Evaluate(0.f);
    for (B b : {B::LeftFoot, B::RightFoot, B::LeftToes, B::RightToes}) rest[Slot(b)] = Bone(b)->position().y;
  }
  platform::Transform* Bone(B b) { return animator->GetBoneTransform(b); }
  static std::size_t Slot(B b) { return static_cast<std::size_t>(platform::Index(b)); }
  // How far the lowest point of the feet (ankle or ball) is above where it rests standing.
  float Clearance() {
    float low = 1e9f;
    for (B b : {B::LeftFoot, B::RightFoot, B::LeftToes, B::RightToes})
      low = std::min(low, Bone(b)->position().y - rest[Slot(b)]);
    return low;
  }
  std::vector<glm::quat> WorldRotations() {
    std::vector<glm::quat> out;
    for (int i = 0; i < platform::kHumanBoneCount; ++i) out.push_back(Bone(platform::BoneAt(i))->rotation());
    return out;
  }

  Animator* animator = nullptr;
  std::array<float, platform::kHumanBoneCount> rest{};
};

TEST_F(ClipLibraryTest, EveryClipStandsOnTheGroundAndMovesLikeABody) {
  constexpr float kStep = 1.f / 120.f;
  for (const ClipCase& c : kClips) {
    auto clip = platform::Resources::Load<platform::AnimationClip>(c.path);
    ASSERT_NE(clip, nullptr) << c.path;
    EXPECT_EQ(clip->loop(), c.loop) << c.path;
    animator->Play(clip);
    animator->Evaluate(0.f);
    const auto start = WorldRotations();
    auto previous = start;
    float fastest = 0.f;
    float highest = -1e9f;
    float lowest = 1e9f;
    for (float t = kStep; t <= clip->length() + 1e-4f; t += kStep) {
      animator->Evaluate(kStep);
      const float clearance = Clearance();
      highest = std::max(highest, clearance);
      lowest = std::min(lowest, clearance);
      const auto now = WorldRotations();
      for (std::size_t i = 0; i < now.size(); ++i)
        fastest = std::max(fastest, platform::math::Angle(now[i], previous[i]));
      previous = now;
    }
    EXPECT_GT(lowest, -0.03f) << c.path << ": a foot goes through the floor";
    EXPECT_LT(highest, 0.03f) << c.path << ": both feet leave the floor";
    EXPECT_LT(fastest / kStep, 2000.f) << c.path << ": a bone turns faster than 2000 degrees a second";
    // Looping clips run on without a jump; moves return to their guard so the next one can follow.
    const auto end = WorldRotations();
    for (std::size_t i = 0; i < end.size(); ++i)
      EXPECT_LT(platform::math::Angle(end[i], start[i]), c.loop ? 5.f : 0.5f) << c.path << " bone " << i;
  }
}

TEST_F(ClipLibraryTest, TheBodyStaysWholeAndAboveTheFloorThroughEveryClip) {
  constexpr float kStep = 0.35f;
  const auto skins = animator->gameObject()->GetComponentsInChildren<platform::SkinnedMeshRenderer>();
  ASSERT_EQ(skins.size(), 2u);
  for (const ClipCase& c : kClips) {
    auto clip = platform::Resources::Load<platform::AnimationClip>(c.path);
    ASSERT_NE(clip, nullptr) << c.path;
    animator->Play(clip);
    animator->Evaluate(0.f);
    for (float t = 0.f; t <= clip->length() + 1e-4f; t += kStep) {
      test::PosedSurface surface;
      for (platform::SkinnedMeshRenderer* skin : skins) surface.Add(*skin);
      // The clips may set a foot a little into the floor; the soles follow it and add no more than a
      // rolling foot's centimetre of their own.
      EXPECT_GT(surface.Lowest(), Clearance() - 0.01f)
          << c.path << " at " << t << " s: a sole cuts into the floor";
      const auto holes = test::Holes(surface, *animator, 1.8f, 1.f);
      EXPECT_TRUE(holes.empty()) << c.path << " at " << t << " s: torn at " << holes.front();
      animator->Evaluate(kStep);
    }
  }
}

}  // namespace
