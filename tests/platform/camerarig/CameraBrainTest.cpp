/*
 * Checks how a CameraBrain picks one of the virtual cameras in a scene and moves its own
 * GameObject and lens to match, through blends, look-at targets, impulse shakes and timelines. A
 * test typically sets up cameras, calls Frames to run the systems, then reads the brain. Time
 * advances by a fixed step, a quarter second unless a test changes it, so positions can be
 * predicted frame by frame. The frame that notices a switch still shows the old view at blend time
 * zero, so a one-second blend ends four frames later.
 */
#include <gtest/gtest.h>

#include "platform/camerarig/CameraBrain.h"
#include "platform/camerarig/Impulse.h"
#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/timeline/PlayableDirector.h"
#include "support/SceneFixture.h"

using namespace platform;

namespace {

// Gives each test a scene with one output camera and a brain on the same GameObject. The
// ImpulseManager is a single shared instance, so it is cleared both before and after a test;
// otherwise a shake left running could move the camera in the next one.
class BrainTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Four steps make up the one-second default blend, and 0.25 is exact in binary, so adding
    // steps brings no rounding error.
    frameDelta = 0.25f;
    app->SetFixedFrameDelta(frameDelta);
    app->AddSystem<CameraRigSystem>();
    ImpulseManager::instance().Clear();
    ImpulseManager::instance().SetIgnoreTimeScale(false);
    GameObject* main = GameObject::Create("Main Camera");
    lens = main->AddComponent<platform::Camera>();
    brain = main->AddComponent<CameraBrain>();
    brain->defaultBlend() = {CameraBlendStyle::EaseInOut, 1.f};
  }
  void TearDown() override {
    ImpulseManager::instance().Clear();
    SceneTest::TearDown();
  }

  // Each camera gets its own GameObject and is active from creation, so the order of calls is also
  // the order of activation, which decides between equal priorities.
  VirtualCamera* Vcam(const char* name, glm::vec3 position, int priority = 10, float fov = 60.f) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    auto* cam = go->AddComponent<VirtualCamera>();
    cam->SetPriority(priority);
    cam->SetFieldOfView(fov);
    return cam;
  }
  glm::vec3 BrainPosition() const { return brain->transform()->position(); }

  platform::Camera* lens = nullptr;
  CameraBrain* brain = nullptr;
};

}  // namespace

TEST_F(BrainTest, FollowsTheHighestPriorityThenTheLatestActivated) {
  auto* a = Vcam("A", {1, 0, 0}, 10);
  auto* b = Vcam("B", {2, 0, 0}, 20);
  auto* c = Vcam("C", {3, 0, 0}, 20);
  Frames(1);
  EXPECT_EQ(brain->activeVirtualCamera(), c);  // B and C tie; C came last
  EXPECT_FALSE(brain->isBlending());           // the first camera is taken at once
  EXPECT_EQ(BrainPosition(), glm::vec3(3, 0, 0));

  b->gameObject()->SetActive(false);
  b->gameObject()->SetActive(true);  // re-activated: now the latest of the two
  Frames(1);
  EXPECT_EQ(brain->activeVirtualCamera(), b);

  // One camera drops out through its component and the other through its GameObject. Either way it
  // must stop competing, which leaves A despite its lower priority.
  b->SetEnabled(false);
  c->gameObject()->SetActive(false);
  Frames(1);
  EXPECT_EQ(brain->activeVirtualCamera(), a);
}

// The first frame with only A matters: without it the brain would have nothing to blend from and
// would take B at once.
TEST_F(BrainTest, BlendsWithTheEasedCurveAndCutsWhenTheBlendHasNoLength) {
  auto* a = Vcam("A", {0, 0, 0}, 10, 40.f);
  Frames(1);
  auto* b = Vcam("B", {8, 0, 0}, 20, 80.f);
  Frames(1);  // the switch: still entirely on A
  EXPECT_TRUE(brain->isBlending());
  EXPECT_FLOAT_EQ(BrainPosition().x, 0.f);
  // At t = 0.25 the curve gives 3 * 0.0625 - 2 * 0.015625 = 0.15625, so the camera has moved 1.25
  // of the 8 units.
  const float expected[] = {8.f * 0.15625f, 8.f * 0.5f, 8.f * 0.84375f, 8.f};  // 3t^2 - 2t^3 at quarters
  for (float x : expected) {
    Frames(1);
    EXPECT_NEAR(BrainPosition().x, x, 1e-4f);
  }
  EXPECT_FALSE(brain->isBlending());
  EXPECT_FLOAT_EQ(brain->fieldOfView(), 80.f);
  EXPECT_FLOAT_EQ(lens->fieldOfView(), 80.f);

  // The entry for this pair replaces the default blend. Its style is EaseInOut, so it is the zero
  // length alone that has to produce the cut.
  brain->customBlends().push_back({"B", "A", {CameraBlendStyle::EaseInOut, 0.f}});
  b->gameObject()->SetActive(false);
  Frames(1);
  EXPECT_EQ(brain->activeVirtualCamera(), a);
  EXPECT_FALSE(brain->isBlending());
  EXPECT_EQ(BrainPosition(), glm::vec3(0.f));
  EXPECT_FLOAT_EQ(brain->fieldOfView(), 40.f);
}

// A new blend must start from the half-blended view on screen, not from either camera of the
// interrupted blend.
TEST_F(BrainTest, ASwitchDuringABlendStartsFromWhatIsShown) {
  Vcam("A", {0, 0, 0}, 10);
  Frames(1);
  auto* b = Vcam("B", {8, 0, 0}, 20);
  Frames(3);  // half way: x = 4
  ASSERT_NEAR(BrainPosition().x, 4.f, 1e-4f);
  Vcam("C", {4, 8, 0}, 30);
  Frames(1);
  EXPECT_NEAR(BrainPosition().x, 4.f, 1e-4f);  // no jump
  EXPECT_NEAR(BrainPosition().y, 0.f, 1e-4f);
  b->transform()->SetPosition({100, 0, 0});  // the interrupted blend no longer follows B
  // Half of the new blend takes y from 0 to 4, while x stays at 4 because both ends have it. If
  // the start still followed B to x = 100, x would be far from 4.
  Frames(2);
  EXPECT_NEAR(BrainPosition().x, 4.f, 1e-4f);
  EXPECT_NEAR(BrainPosition().y, 4.f, 1e-4f);
}

TEST_F(BrainTest, ChoosesBlendsByPairThenByTargetThenBySource) {
  // A to B matches all three entries, and the exact pair wins although it is listed last, so list
  // order does not decide.
  brain->customBlends() = {{"A", "*", {CameraBlendStyle::Linear, 3.f}},
                           {"*", "B", {CameraBlendStyle::EaseIn, 4.f}},
                           {"A", "B", {CameraBlendStyle::Cut, 0.f}}};
  struct Case {
    const char* from;
    const char* to;
    float duration;
  };
  // C to D matches no entry and falls back to the one-second default. An empty source name still
  // matches the wildcard, giving 4.
  const Case cases[] = {{"A", "B", 0.f}, {"C", "B", 4.f}, {"A", "C", 3.f}, {"C", "D", 1.f}, {"", "B", 4.f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    EXPECT_FLOAT_EQ(brain->BlendBetween(c.from, c.to).duration, c.duration);
  }
}

// Frames alone must neither choose a camera nor move the object; a single ManualUpdate does both.
TEST_F(BrainTest, ManualModeMovesOnlyOnManualUpdate) {
  Vcam("A", {1, 2, 3});
  brain->SetUpdateMode(BrainUpdateMode::Manual);
  Frames(3);
  EXPECT_EQ(brain->activeVirtualCamera(), nullptr);
  EXPECT_EQ(BrainPosition(), glm::vec3(0.f));
  brain->ManualUpdate();
  EXPECT_EQ(BrainPosition(), glm::vec3(1, 2, 3));
}

TEST_F(BrainTest, DisablingForgetsTheCameraAndTheBlend) {
  Vcam("A", {0, 0, 0}, 10);
  Frames(1);
  Vcam("B", {8, 0, 0}, 20);
  // One frame notices the switch and one advances the blend to a quarter, so the brain is disabled
  // in the middle of it.
  Frames(2);
  ASSERT_TRUE(brain->isBlending());
  brain->SetEnabled(false);
  EXPECT_EQ(brain->activeVirtualCamera(), nullptr);
  brain->SetEnabled(true);
  Frames(1);
  EXPECT_FALSE(brain->isBlending());  // a cut to the best camera, as on a first frame
  EXPECT_EQ(BrainPosition(), glm::vec3(8, 0, 0));
}

TEST_F(BrainTest, LookAtCamerasFaceTheirTargetAndKeepItInViewWhileBlending) {
  auto* a = Vcam("A", {0, 0, -5}, 10);
  GameObject* target = GameObject::Create("Target");
  target->transform()->SetPosition({0, 1, 0});
  a->SetLookAt(target->transform());
  Frames(1);
  EXPECT_NEAR(glm::distance(brain->transform()->forward(), glm::normalize(glm::vec3(0, 1, 5))), 0.f, 1e-5f);
  // A quarter turn round the target: half way through, a plain rotation blend would face well past it.
  auto* b = Vcam("B", {5, 0, 0}, 20);
  b->SetLookAt(target->transform());
  Frames(3);
  // The expected direction is taken from where the brain really is, since half way it stands at
  // neither camera.
  const glm::vec3 toTarget = glm::normalize(glm::vec3(0, 1, 0) - BrainPosition());
  EXPECT_NEAR(glm::distance(brain->transform()->forward(), toTarget), 0.f, 1e-4f);
}

TEST_F(BrainTest, AGroupCameraFacesTheMeanOfItsTargetsAndDropsOnesThatAreGone) {
  auto* cam = Vcam("Group", {0, 1, -4});
  GameObject* fixed = GameObject::Create("Fixed");
  fixed->transform()->SetPosition({-1, 1, 0});
  GameObject* moving = GameObject::Create("Moving");
  moving->transform()->SetPosition({3, 1, 0});
  // The single target and the group count together: the mean of (-1,1,0) and (3,1,0) is (1,1,0),
  // seen from (0,1,-4) along (1,0,4).
  cam->SetLookAt(fixed->transform());
  cam->SetLookAtGroup({moving->transform()});
  Frames(1);
  EXPECT_NEAR(glm::distance(brain->transform()->forward(), glm::normalize(glm::vec3(1, 0, 4))), 0.f, 1e-5f);
  // The group follows a member as it moves.
  moving->transform()->SetPosition({5, 5, 4});
  Frames(1);
  EXPECT_NEAR(glm::distance(brain->outputState().lookAtPoint, glm::vec3(2, 3, 2)), 0.f, 1e-5f);
  // With the moving member gone the mean is just the fixed target, so the view turns to (-1,0,4)
  // instead of keeping the old point.
  Destroy(moving);
  Frames(2);
  EXPECT_NEAR(glm::distance(brain->transform()->forward(), glm::normalize(glm::vec3(-1, 0, 4))), 0.f, 1e-5f);
}

TEST_F(BrainTest, ShakesOnUnscaledTimeDecayInRealSeconds) {
  auto* cam = Vcam("A", {0, 0, 0});
  cam->gameObject()->AddComponent<ImpulseListener>();
  auto* source = GameObject::Create("Level")->AddComponent<ImpulseSource>();
  // No attack, 0.3 s of hold and 0.5 s of decay: the shake starts at full strength and is over
  // after 0.8 s.
  source->envelope() = {0.f, 0.3f, 0.5f};
  source->SetAmplitudeGain(1.f);
  // At this scale 0.85 real seconds are only about 0.0007 scaled ones. An impulse on scaled time
  // is therefore still alive at the end of the loop, while one on real time has expired.
  Time::SetTimeScale(1.f / 1200.f);
  app->SetFixedFrameDelta(0.05f);

  for (bool ignoreTimeScale : {true, false}) {
    SCOPED_TRACE(ignoreTimeScale);
    ImpulseManager::instance().Clear();
    ImpulseManager::instance().SetIgnoreTimeScale(ignoreTimeScale);
    source->GenerateImpulse({1.f, 1.5f, 0.f});
    float moved = 0.f;
    for (int i = 0; i < 10; ++i) {  // the first half second of real time
      Frames(1);
      moved = std::max(moved, glm::length(BrainPosition()));
    }
    EXPECT_GT(moved, 0.1f);
    Frames(7);  // 0.85 s of real time: past attack, sustain and decay
    EXPECT_EQ(ImpulseManager::instance().activeImpulseCount(), ignoreTimeScale ? 0u : 1u);
    if (ignoreTimeScale) {
      EXPECT_EQ(BrainPosition(), glm::vec3(0.f));
    }
  }
  // The time scale is global, so it has to be put back for the tests that follow.
  Time::SetTimeScale(1.f);
}

// The phases run from 0 to 0.2, 0.2 to 0.5 and 0.5 to 1.0 seconds. Times 0.1 and 0.75 are the
// midpoints of the rise and the fall, hence 0.5 at both.
TEST(ImpulseEnvelopeTest, RisesHoldsAndDies) {
  const ImpulseEnvelope e{0.2f, 0.3f, 0.5f};
  EXPECT_FLOAT_EQ(e.Value(-0.1f), 0.f);
  EXPECT_FLOAT_EQ(e.Value(0.f), 0.f);
  EXPECT_FLOAT_EQ(e.Value(0.1f), 0.5f);
  EXPECT_FLOAT_EQ(e.Value(0.3f), 1.f);
  EXPECT_FLOAT_EQ(e.Value(0.75f), 0.5f);
  EXPECT_FLOAT_EQ(e.Value(1.f), 0.f);
  // With every phase empty the value must be 0, not the NaN that dividing by a zero length would
  // give.
  EXPECT_FLOAT_EQ((ImpulseEnvelope{0.f, 0.f, 0.f}).Value(0.f), 0.f);
}

// The timeline never addresses the brain: it switches GameObjects on and off, and the brain reacts
// through its usual choice of camera.
TEST_F(BrainTest, ATimelineCutsBlendsAndShakesThroughActivationsAndAMarker) {
  RegisterTimelineTypes();
  TimelineTargets::Register<ImpulseSource>("ImpulseSource");
  app->AddSystem<TimelineSystem>();
  brain->customBlends().push_back({"Wide", "Close", {CameraBlendStyle::Cut, 0.f}});
  Vcam("Wide", {0, 0, 0}, 10)->gameObject()->AddComponent<ImpulseListener>();
  auto* close = Vcam("Close", {4, 0, 0}, 20);
  auto* side = Vcam("Side", {0, 4, 0}, 20);
  // Both start inactive, so Wide is the only candidate until the first clip begins at 0.5 s.
  close->gameObject()->SetActive(false);
  side->gameObject()->SetActive(false);
  side->gameObject()->AddComponent<ImpulseListener>();
  GameObject* root = GameObject::Create("Demo");
  // The impulse source sits on the director's own GameObject, and the Signal track is given no
  // binding.
  root->AddComponent<ImpulseSource>()->SetAmplitudeGain(1.f);
  auto* director = root->AddComponent<PlayableDirector>();
  director->SetPlayableAsset(TimelineAsset::FromJson(nlohmann::ordered_json::parse(R"({ "tracks": [
      { "type": "Activation", "name": "Close", "clips": [ { "start": 0.5, "duration": 0.5 } ] },
      { "type": "Activation", "name": "Side", "clips": [ { "start": 1, "duration": 3 } ] },
      { "type": "Signal", "name": "Shake", "markers": [ { "time": 2.5, "entryPoint": "GenerateImpulse" } ] } ] })"),
                                                     ContentLocation{"Test/Demo.json"}));
  director->SetGenericBinding("Close", close->gameObject());
  director->SetGenericBinding("Side", side->gameObject());
  director->Play();

  Frames(2);  // 0.5 s: Close is activated and cut to
  EXPECT_EQ(brain->activeVirtualCamera(), close);
  EXPECT_EQ(BrainPosition(), glm::vec3(4, 0, 0));
  Frames(2);  // 1.0 s: Side replaces it with the default one-second blend
  EXPECT_EQ(brain->activeVirtualCamera(), side);
  EXPECT_TRUE(brain->isBlending());
  Frames(4);
  EXPECT_EQ(BrainPosition(), glm::vec3(0, 4, 0));
  // The blend to Side ended at 2.0 s, so any distance from Side's position now comes from the
  // shake.
  Frames(3);  // 2.75 s: the marker at 2.5 s shook the camera
  EXPECT_GT(glm::distance(BrainPosition(), glm::vec3(0, 4, 0)), 0.01f);
}
