/*
 * Checks that clip JSON turns into curves which sample to the right pose at a given time, and that
 * bad JSON is refused with the exact path of the mistake. Parse builds a clip from literal text,
 * Sample fills a Pose, and SpineX reduces the spine rotation in it to one signed angle, so that
 * curve tests can compare plain degrees. Pose blending is tested without a clip.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "platform/animation/AnimationClip.h"
#include "platform/core/MathUtil.h"

namespace {

using platform::AnimationClip;
using platform::ContentError;
using platform::HumanBodyBones;
using platform::Pose;
using Json = nlohmann::ordered_json;

// The file name handed over here is the one a ContentError must report back, so it has to match
// the name expected in the malformed clip test.
std::shared_ptr<AnimationClip> Parse(const char* text) {
  return AnimationClip::FromJson(Json::parse(text), {"Animations/Test.json"});
}

// For a turn by angle a about X, q.x is sin(a/2) and q.w is cos(a/2), so twice their atan2 gives a
// with its sign. The test curves must therefore keep Y and Z at zero.
float SpineX(const AnimationClip& clip, double t) {
  Pose pose;
  clip.Sample(t, pose);
  const glm::quat q = pose.rotations[static_cast<std::size_t>(platform::Index(HumanBodyBones::Spine))];
  // Rotation about X only: recover the signed angle.
  return glm::degrees(2.f * std::atan2(q.x, q.w));
}

TEST(AnimationClipTest, LinearCurvesInterpolateAndClampOutsideAClipPlayedOnce) {
  // A key is time followed by X, Y and Z degrees. Time 0.5 lies halfway from 0 to 40 and gives 20,
  // while 1.5 lies halfway from 40 to 20 and gives 30.
  auto clip = Parse(R"({"$type": "AnimationClip", "length": 2, "interpolation": "linear",
                        "bones": {"Spine": [[0, 0, 0, 0], [1, 40, 0, 0], [2, 20, 0, 0]]}})");
  EXPECT_NEAR(SpineX(*clip, 0.5), 20.f, 1e-3f);
  EXPECT_NEAR(SpineX(*clip, 1.5), 30.f, 1e-3f);
  EXPECT_NEAR(SpineX(*clip, 5.0), 20.f, 1e-3f);  // held at the end
  EXPECT_NEAR(SpineX(*clip, -1.0), 0.f, 1e-3f);  // held at the start
  EXPECT_NEAR(SpineX(*clip, NAN), 0.f, 1e-3f);   // a broken time reads as the start
  EXPECT_FALSE(clip->HasBone(HumanBodyBones::Head));
}

TEST(AnimationClipTest, LoopingClipRunsFromItsLastKeyBackIntoTheFirst) {
  // Neither key sits on the clip's ends, so the stretch across the loop point has to be
  // interpolated too.
  auto clip = Parse(R"({"$type": "AnimationClip", "length": 2, "loop": true, "interpolation": "linear",
                        "bones": {"Spine": [[0.5, 0, 0, 0], [1.5, 40, 0, 0]]}})");
  EXPECT_NEAR(SpineX(*clip, 1.0), 20.f, 1e-3f);
  // 1.5 -> 2.5 (the first key again, one length later): halfway at 2.0, i.e. at time 0.
  EXPECT_NEAR(SpineX(*clip, 2.0), 20.f, 1e-3f);
  EXPECT_NEAR(SpineX(*clip, 0.0), 20.f, 1e-3f);
  // Time 0.25 counts as 2.25 on the segment from 1.5 to 2.5, three quarters of the way from 40
  // back to 0, hence 10.
  EXPECT_NEAR(SpineX(*clip, 0.25), 10.f, 1e-3f);
  // Both 7.0 and -1.0 wrap to 1.0 in a clip of length 2, so negative time must wrap upwards and
  // not mirror.
  EXPECT_NEAR(SpineX(*clip, 7.0), SpineX(*clip, 1.0), 1e-3f);
  EXPECT_NEAR(SpineX(*clip, -1.0), SpineX(*clip, 1.0), 1e-3f);
}

TEST(AnimationClipTest, SmoothCurvesPassThroughTheKeysAndStartAndEndAtRest) {
  // No interpolation is named, so this also pins the smooth curve as the default.
  auto clip = Parse(R"({"$type": "AnimationClip", "length": 3,
                        "bones": {"Spine": [[0, 0, 0, 0], [1, 30, 0, 0], [2, 60, 0, 0], [3, 60, 0, 0]]}})");
  for (double t : {0.0, 1.0, 2.0, 3.0}) EXPECT_NEAR(SpineX(*clip, t), t < 2.5 ? 30.f * t : 60.f, 1e-3f) << t;
  // Flat at the start: the first tenth of the first segment moves far less than a linear curve would.
  EXPECT_LT(SpineX(*clip, 0.1), 3.f * 0.5f);
  // Through the middle key without stopping: the slope there is the neighbours' (30 deg/s).
  EXPECT_NEAR(SpineX(*clip, 1.01) - SpineX(*clip, 0.99), 0.6f, 0.05f);
}

TEST(AnimationClipTest, HipsAndRootCurvesAreSampled) {
  auto clip = Parse(R"({"$type": "AnimationClip", "length": 1, "interpolation": "linear",
                        "hips": [[0, 0, 0, 0], [1, 0, -0.2, 0]], "root": [[0, 0, 0, 0], [1, 0, 0, 2]]})");
  Pose pose;
  clip->Sample(0.5, pose);
  EXPECT_NEAR(pose.hipsOffset.y, -0.1f, 1e-5f);
  EXPECT_TRUE(pose.hasRoot);
  EXPECT_NEAR(pose.rootOffset.z, 1.f, 1e-5f);
}

TEST(AnimationClipTest, PoseBlendTakesTheShareOfTheOther) {
  Pose a;
  Pose b;
  // Pose a keeps its default rotation here, so half of a 90 degree turn must come out as 45.
  b.rotations[0] = platform::math::Euler(0.f, 90.f, 0.f);
  b.hipsOffset = {0.f, 1.f, 0.f};
  a.BlendTowards(b, 0.5f);
  EXPECT_NEAR(platform::math::Angle(a.rotations[0], platform::math::Euler(0.f, 45.f, 0.f)), 0.f, 1e-2f);
  EXPECT_NEAR(a.hipsOffset.y, 0.5f, 1e-6f);
  EXPECT_FALSE(a.hasRoot);
}

TEST(AnimationClipTest, MalformedClipsNameTheJsonPathOfTheMistake) {
  struct Case {
    const char* json;
    const char* path;
  };
  // Numbers in a path are array indexes: /bones/Head/1/0 is the time of the second key, refused
  // because it repeats 0.5 and does not increase. A missing length is reported at /length just
  // like a zero one.
  const Case cases[] = {
      {R"([1, 2])", ""},
      {R"({"length": 0})", "/length"},
      {R"({"loop": true})", "/length"},
      {R"({"length": 1, "speed": 2})", "/speed"},
      {R"({"length": 1, "loop": 1})", "/loop"},
      {R"({"length": 1, "interpolation": "cubic"})", "/interpolation"},
      {R"({"length": 1, "bones": {"Tail": [[0, 0, 0, 0]]}})", "/bones/Tail"},
      {R"({"length": 1, "bones": {"Head": []}})", "/bones/Head"},
      {R"({"length": 1, "bones": {"Head": [[0, 0, 0]]}})", "/bones/Head/0"},
      {R"({"length": 1, "bones": {"Head": [[0, 0, "x", 0]]}})", "/bones/Head/0/2"},
      {R"({"length": 1, "bones": {"Head": [[0.5, 0, 0, 0], [0.5, 1, 0, 0]]}})", "/bones/Head/1/0"},
      {R"({"length": 1, "bones": {"Head": [[1.5, 0, 0, 0]]}})", "/bones/Head/0/0"},
      {R"({"length": 1, "hips": {"keys": [[0, 0, 0, 0]], "ease": 1}})", "/hips/ease"},
      {R"({"length": 1, "root": {"interpolation": "linear"}})", "/root"},
  };
  for (const Case& c : cases) {
    try {
      Parse(c.json);
      // ADD_FAILURE does not end the test, so the remaining cases still run after one is wrongly
      // accepted.
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "Animations/Test.json");
      EXPECT_EQ(e.jsonPath(), c.path) << c.json << ": " << e.what();
    }
  }
}

}  // namespace
