/*
 * Checks how a timeline director moves through time and what it does on the way: calling entry
 * points, switching objects, writing fields and feeding animation. Timelines are written as JSON
 * in the tests, built by the fixture and moved on by fixed frames, mostly of half a second, so
 * expected times can be worked out by hand. Calls end up in a receiver component and animation
 * samples in a recording output, and the tests compare both with the director's time. Type and
 * target registration comes before any timeline is parsed.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/resources/ComponentRegistry.h"
#include "platform/resources/Template.h"
#include "platform/timeline/PlayableDirector.h"
#include "support/SceneFixture.h"

using namespace platform;
using Json = nlohmann::ordered_json;

namespace {

// A component with entry points and an animated field, as game components expose them.
struct Receiver final : Component {
  std::vector<std::string> calls;
  float position = 0.f;
  // May stay null; Hit then records a time of -1.
  PlayableDirector* director = nullptr;
  // Any negative value means no snap.
  double snapTo = -1.0;

  void Hit() {
    calls.push_back("Hit@" + std::to_string(director ? director->time() : -1.0));
    if (snapTo >= 0.0 && director) {
      director->SetTime(snapTo);
      director->Evaluate();
    }
  }
  void Clear() { calls.push_back("Clear"); }
  // Throws to show that one failing entry point does not stop playback.
  void Fail() { throw std::runtime_error("entry point failed"); }

  // Maps the names used in timeline JSON to members. A name not listed here cannot be called or
  // animated, whatever the class contains.
  static void DescribeTimelineTargets(TimelineTargetSet<Receiver>& targets) {
    targets.EntryPoint("Hit", &Receiver::Hit)
        .EntryPoint("Clear", &Receiver::Clear)
        .EntryPoint("Fail", &Receiver::Fail)
        .FloatField("position", &Receiver::position);
  }
};

// Kept apart from the output that fills it, because the director owns that output through a shared
// pointer. The samples are those of the latest Apply only, while the two counters keep adding up.
struct Recorded {
  std::vector<AnimationClipSample> samples;
  int applies = 0;
  int releases = 0;
};

class RecordingOutput final : public AnimationTrackOutput {
 public:
  explicit RecordingOutput(Recorded& r) : _r(r) {}
  void Apply(GameObject& /*bound*/, const std::vector<AnimationClipSample>& samples) override {
    _r.samples = samples;
    ++_r.applies;
  }
  void Release(GameObject& /*bound*/) override { ++_r.releases; }

 private:
  // Refers to the fixture's record, so the output must not be used once the fixture is gone.
  Recorded& _r;
};

class DirectorTest : public test::SceneTest {
 protected:
  void SetUp() override {
    // Comes first because the application used below is created by the base fixture.
    SceneTest::SetUp();
    // Half-second frames keep the arithmetic readable; let the game clock take them whole.
    frameDelta = 0.5f;
    app->SetFixedFrameDelta(frameDelta);
    Time::SetMaximumDeltaTime(1.f);
    app->AddSystem<TimelineSystem>();
    RegisterTimelineTypes();
    ComponentRegistry::Register<Receiver>("Receiver");
    TimelineTargets::Register<Receiver>("Receiver");
    PlayableDirector::SetAnimationOutput(std::make_shared<RecordingOutput>(recorded));
    // Gives the clip name used in the timelines an empty clip, so no content files are needed.
    Resources::RegisterProvider("Test/Clips/Idle", [] { return std::make_shared<AnimationClip>(); });
  }
  void TearDown() override {
    // Takes the output away before the base class tears the scene down, as it refers to a member
    // of this fixture and the setting is shared by all directors.
    PlayableDirector::SetAnimationOutput(nullptr);
    SceneTest::TearDown();
  }

  // A director on its own object, with a Receiver there too, playing `timeline`.
  PlayableDirector& Make(const std::string& timeline, DirectorWrapMode mode = DirectorWrapMode::Hold) {
    // Each call makes a new object and points receiver and director at it, so after a second call
    // they no longer reach the first. Tracks left without a binding call the director's own
    // object, which is why the receiver sits there.
    GameObject* go = GameObject::Create("Level");
    receiver = go->AddComponent<Receiver>();
    director = go->AddComponent<PlayableDirector>();
    receiver->director = director;
    director->SetWrapMode(mode);
    director->SetPlayableAsset(
        TimelineAsset::FromJson(Json::parse(timeline), ContentLocation{"Test/Timeline.json"}));
    return *director;
  }

  Recorded recorded;
  Receiver* receiver = nullptr;
  PlayableDirector* director = nullptr;
};

// Four seconds with two markers close together, at 1 and 1.25, and one exactly at the end, so that
// jumping, snapping and holding can all be tried on the same timeline.
constexpr const char* kSignals = R"({ "duration": 4, "tracks": [
  { "type": "Signal", "name": "Level",
    "markers": [ { "time": 0, "entryPoint": "Hit" }, { "time": 1, "entryPoint": "Hit" },
                 { "time": 1.25, "entryPoint": "Hit" }, { "time": 4, "entryPoint": "Clear" } ] } ] })";

}  // namespace

TEST_F(DirectorTest, MarkersFireWhenPlaybackPassesThemNeverOnSetTimeOrEvaluate) {
  auto& d = Make(kSignals);
  d.Play();
  Frames(1);  // 0 -> 0.5: the marker at the starting time counts as passed
  EXPECT_EQ(receiver->calls, (std::vector<std::string>{"Hit@0.500000"}));
  Frames(1);  // 0.5 -> 1.0: a marker exactly at the new time fires
  EXPECT_EQ(receiver->calls.size(), 2u);

  d.SetTime(3.0);  // jumps over 1.25: nothing
  d.Evaluate();
  d.SetTime(0.0);
  d.Evaluate();
  EXPECT_EQ(receiver->calls.size(), 2u);
  Frames(1);  // 0 -> 0.5 after SetTime(0): the marker at 0 is not passed again
  EXPECT_EQ(receiver->calls.size(), 2u);

  // Half a second from 3.75 would be 4.25; the director stops at 4 and still passes the marker
  // there.
  d.SetTime(3.75);
  Frames(1);  // reaches the end and holds there
  EXPECT_EQ(receiver->calls.back(), "Clear");
  // Holding at the end keeps the state at Playing, but the marker at 4 must not fire again on each
  // held frame.
  Frames(3);
  EXPECT_EQ(d.state(), PlayState::Playing);
  EXPECT_DOUBLE_EQ(d.time(), 4.0);
  EXPECT_EQ(receiver->calls.size(), 3u);
}

TEST_F(DirectorTest, ASnapInsideAnEntryPointEndsTheFramesFiringAndIsNotRefired) {
  // Playback at 1.5 passes 1 and 1.25 in one frame; the first entry point snaps back onto its marker, as the
  // level does at an IK moment, so the second has not been passed.
  auto& d = Make(kSignals);
  // With the 0.75 s frame set below, playback goes from 0.75 to 1.5 in one step and passes both
  // markers.
  d.SetTime(0.75);
  d.Play();
  receiver->snapTo = 1.0;
  app->SetFixedFrameDelta(0.75f);
  Frames(1);
  // The recorded time is 1.5 because the call is noted before the snap; the director then stands
  // at 1.
  EXPECT_EQ(receiver->calls, (std::vector<std::string>{"Hit@1.500000"}));
  EXPECT_DOUBLE_EQ(d.time(), 1.0);

  receiver->snapTo = -1.0;
  // Nearly stops the clock: ten frames of 0.1 s add only 1/1200 s. Time is therefore just past the
  // marker at 1, where a wrong comparison would fire it again.
  Time::SetTimeScale(1.f / 1200.f);
  app->SetFixedFrameDelta(0.1f);
  Frames(10);  // a second of real time moves the timeline on by 1/1200 s: still short of 1.25
  EXPECT_EQ(receiver->calls.size(), 1u);
  EXPECT_NEAR(d.time(), 1.0 + 1.0 / 1200.0, 1e-6);

  Time::SetTimeScale(1.f);
  // Three frames of 0.1 s lead to about 1.3, past 1.25 but well short of the end.
  Frames(3);  // now 1.25 is passed; 1 is never fired again
  ASSERT_EQ(receiver->calls.size(), 2u);
}

TEST_F(DirectorTest, ControlClipsCallTheirBoundObjectAtTheirStartBeforeMarkersOfTheSameTime) {
  // The signal track is listed first on purpose, so that the control clip's earlier call cannot
  // come from the order of the tracks.
  auto& d = Make(R"({ "duration": 4, "tracks": [
      { "type": "Signal", "name": "Level", "markers": [ { "time": 0, "entryPoint": "Hit" },
                                                         { "time": 1.5, "entryPoint": "Hit" } ] },
      { "type": "Control", "name": "SetUp", "clips": [ { "start": 0, "duration": 2, "entryPoint": "Clear" },
                                                       { "start": 1.25, "duration": 0.1, "entryPoint": "Hit" },
                                                       { "start": 3, "duration": 1, "entryPoint": "Hit" } ] }
    ] })");
  GameObject* part = GameObject::Create("Part");
  auto* bound = part->AddComponent<Receiver>();
  // Lets the bound receiver record real times, since its Hit reads the director's clock.
  bound->director = &d;
  // Only the control track is bound to the part; the signal track still calls the director's own
  // object, so the two receivers keep the calls apart.
  d.SetGenericBinding("SetUp", part);
  d.Play();
  Frames(1);  // 0 -> 0.5: the clip at the starting time fires, and before the marker there
  EXPECT_EQ(bound->calls, (std::vector<std::string>{"Clear"}));
  EXPECT_EQ(receiver->calls, (std::vector<std::string>{"Hit@0.500000"}));

  // A snap by the marker at 1.5 does not undo the clip passed before it in the same frame.
  receiver->snapTo = 1.5;
  // The second of these frames passes the clip at 1.25 and then the marker at 1.5, whose snap
  // leaves the time where it is.
  Frames(2);  // 0.5 -> 1.5
  EXPECT_EQ(bound->calls.size(), 2u);
  EXPECT_EQ(receiver->calls.size(), 2u);
  receiver->snapTo = -1.0;

  // From 3.5 the two frames reach the end at 4, while the clip that began at 3 was jumped over.
  d.SetTime(3.5);  // jumping over a clip's start calls nothing, as for markers
  Frames(2);
  EXPECT_EQ(bound->calls.size(), 2u);
}

TEST_F(DirectorTest, WrapModesHoldLoopAndStop) {
  struct Case {
    DirectorWrapMode mode;
    int frames;
    double time;
    PlayState state;
    std::size_t calls;
  };
  // Five frames of 0.5 s over a 2 s timeline with markers at 0 and 1.5.
  const Case cases[] = {
      {DirectorWrapMode::Hold, 5, 2.0, PlayState::Playing, 2},
      {DirectorWrapMode::Loop, 5, 0.5, PlayState::Playing, 3},  // 0, 1.5, and 0 again at the wrap
      {DirectorWrapMode::None, 5, 0.0, PlayState::Stopped, 2},
  };
  for (const auto& c : cases) {
    // Adds the mode to failure messages, as the checks are shared by all rows.
    SCOPED_TRACE(static_cast<int>(c.mode));
    auto& d = Make(R"({ "duration": 2, "tracks": [ { "type": "Signal", "name": "S",
        "markers": [ { "time": 0, "entryPoint": "Clear" }, { "time": 1.5, "entryPoint": "Clear" } ] } ] })",
                   c.mode);
    d.Play();
    Frames(c.frames);
    EXPECT_DOUBLE_EQ(d.time(), c.time);
    EXPECT_EQ(d.state(), c.state);
    EXPECT_EQ(receiver->calls.size(), c.calls);
    // Removes the director at once, so it does not go on playing during the next row's frames.
    DestroyImmediate(d.gameObject());
  }
}

TEST_F(DirectorTest, ActivationFloatAndAnimationTracksFollowTheTime) {
  // Three tracks share one clock: Trail is active from 1 to 2 s, Cart moves 2 units a second, and
  // Enemy's clip takes 2 s to blend in.
  auto& d = Make(R"({ "tracks": [
    { "type": "Activation", "name": "Trail", "postPlayback": "Revert", "clips": [ { "start": 1, "duration": 1 } ] },
    { "type": "Float", "name": "Cart", "field": "position", "keys": [ [0, 0], [4, 8] ] },
    { "type": "Animation", "name": "Enemy",
      "clips": [ { "clip": "Test/Clips/Idle", "start": 0, "duration": 4, "blendIn": 2 } ] } ] })");
  GameObject* trail = GameObject::Create("Trail");
  GameObject* cart = GameObject::Create("Cart");
  auto* cartReceiver = cart->AddComponent<Receiver>();
  GameObject* enemy = GameObject::Create("Enemy");
  EXPECT_TRUE(d.SetGenericBinding("Trail", trail));
  EXPECT_TRUE(d.SetGenericBinding("Cart", cart));
  EXPECT_TRUE(d.SetGenericBinding("Enemy", enemy));
  // The result tells whether the timeline has a track of that name.
  EXPECT_FALSE(d.SetGenericBinding("Nothing", enemy));
  EXPECT_EQ(d.GetGenericBinding("Cart"), cart);

  d.Play();
  Frames(1);  // 0.5
  // The object was created active, so the track has switched it off because its clip has not
  // started.
  EXPECT_FALSE(trail->activeSelf());
  EXPECT_FLOAT_EQ(cartReceiver->position, 1.f);
  ASSERT_EQ(recorded.samples.size(), 1u);
  // A quarter of the blend: 0.5 s of the 2 s.
  EXPECT_FLOAT_EQ(recorded.samples[0].weight, 0.25f);
  Frames(2);  // 1.5
  EXPECT_TRUE(trail->activeSelf());
  EXPECT_FLOAT_EQ(cartReceiver->position, 3.f);
  EXPECT_DOUBLE_EQ(recorded.samples[0].time, 1.5);

  // Evaluating at another time shows it at once.
  d.SetTime(2.5);
  d.Evaluate();
  // The clip ended at 2, so 2.5 is outside it again, and the cart stands at 2 x 2.5 = 5. No frame
  // has run since SetTime.
  EXPECT_FALSE(trail->activeSelf());
  EXPECT_FLOAT_EQ(cartReceiver->position, 5.f);

  d.Stop();
  EXPECT_TRUE(trail->activeSelf());  // reverted to its state before the timeline drove it
  // Stopping gives the animated object back exactly once and returns the time to 0.
  EXPECT_EQ(recorded.releases, 1);
  EXPECT_DOUBLE_EQ(d.time(), 0.0);
}

TEST_F(DirectorTest, TimeScaleSlowsPlaybackUnlessTheDirectorRunsOnUnscaledTime) {
  auto& d = Make(kSignals);
  d.Play();
  // Two frames of 0.5 s at a quarter of the speed add 0.25 s.
  Time::SetTimeScale(0.25f);
  Frames(2);
  EXPECT_DOUBLE_EQ(d.time(), 0.25);
  // The scale is still 0.25, but the same two frames now add a full second, giving 1.25.
  d.SetUpdateMode(DirectorUpdateMode::UnscaledGameTime);
  Frames(2);
  EXPECT_DOUBLE_EQ(d.time(), 1.25);
  d.SetUpdateMode(DirectorUpdateMode::Manual);
  Frames(2);
  EXPECT_DOUBLE_EQ(d.time(), 1.25);
  // In manual mode only this call moves the time, and the step is taken as given, without the time
  // scale: 1.25 + 0.5 = 1.75.
  d.Advance(0.5);
  EXPECT_DOUBLE_EQ(d.time(), 1.75);
  // The time scale is global, so it is put back for whatever runs next.
  Time::SetTimeScale(1.f);
}

TEST_F(DirectorTest, BadEntryPointsAreLoggedAndPlaybackGoesOn) {
  test::LogCapture log;
  // The first marker names an entry point that does not exist and the second one throws. Both are
  // passed in the first frame, the good one in the second.
  auto& d = Make(R"({ "tracks": [ { "type": "Signal", "name": "S", "markers": [
      { "time": 0.25, "entryPoint": "SetIkk" }, { "time": 0.5, "entryPoint": "Fail" },
      { "time": 0.75, "entryPoint": "Hit" } ] } ] })");
  d.Play();
  Frames(2);
  EXPECT_TRUE(log.Contains("calls \"SetIkk\", but no component of \"Level\" has that entry point"))
      << log.Messages()[0];
  EXPECT_TRUE(log.Contains("entry point failed"));
  EXPECT_EQ(receiver->calls.size(), 1u);  // the marker after both still fires
  EXPECT_EQ(d.state(), PlayState::Playing);

  // A control clip whose entry point is missing is reported once, however often playback passes it.
  test::LogCapture clipLog;
  auto& looping = Make(R"({ "duration": 1, "tracks": [ { "type": "Control", "name": "C",
      "clips": [ { "start": 0, "duration": 1, "entryPoint": "StartLevl" } ] } ] })",
                       DirectorWrapMode::Loop);
  looping.Play();
  // Three seconds take the 1 s loop past its start several times, yet one message is expected.
  Frames(6);
  EXPECT_TRUE(clipLog.Contains("the control clip at 0 s on track \"C\" calls \"StartLevl\""));
  EXPECT_EQ(clipLog.Messages().size(), 1u);
}

TEST_F(DirectorTest, MarkersOfATrackWhoseObjectIsGoneCallNothing) {
  auto& d = Make(kSignals);
  GameObject* other = GameObject::Create("Other");
  auto* elsewhere = other->AddComponent<Receiver>();
  // Moves the track away from the director's own object, whose receiver must therefore stay empty
  // throughout.
  d.SetGenericBinding("Level", other);
  d.Play();
  Frames(1);
  EXPECT_EQ(elsewhere->calls.size(), 1u);
  // The binding remains but its object is gone, which has to be treated differently from a track
  // that was never bound.
  DestroyImmediate(other);
  Frames(2);                             // passes 1.0 and 1.25
  EXPECT_TRUE(receiver->calls.empty());  // not redirected to the director's own object
}

TEST_F(DirectorTest, ContentBindsTracksByNameAndReportsMistakes) {
  // Registered under a name because the level below refers to its timeline by path, as content
  // does, instead of being handed an asset.
  Resources::RegisterProvider("Test/Timelines/Level", [] {
    return TimelineAsset::FromJson(Json::parse(R"({ "tracks": [
        { "type": "Signal", "name": "Signals", "markers": [ { "time": 0.5, "entryPoint": "Hit" } ] },
        { "type": "Float", "name": "Cart", "component": "Receiver", "field": "position",
          "keys": [ [0, 2], [1, 4] ] } ] })"),
                                   ContentLocation{"Test/Timelines/Level.json"});
  });
  // The bindings lead from track names to the names of child objects, so both children must be
  // found when the level is instantiated.
  const Json level = Json::parse(R"({ "name": "Level",
      "components": [ { "type": "PlayableDirector", "playableAsset": "Test/Timelines/Level", "wrapMode": "Hold",
                        "bindings": { "Signals": "Controller", "Cart": "Cart" } } ],
      "children": [ { "name": "Controller", "components": [ { "type": "Receiver" } ] },
                    { "name": "Cart", "components": [ { "type": "Receiver" } ] } ] })");
  GameObject* root = Template(level, "Test/Level.json").Instantiate();
  auto* d = root->GetComponent<PlayableDirector>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->state(), PlayState::Playing);  // plays on awake
  // Reaches 0.5, exactly the marker's time, so it fires once. The cart is halfway between 2 and 4,
  // which gives 3.
  Frames(1);
  auto* controller = root->transform()->Find("Controller")->gameObject()->GetComponent<Receiver>();
  auto* cart = root->transform()->Find("Cart")->gameObject()->GetComponent<Receiver>();
  EXPECT_EQ(controller->calls.size(), 1u);
  EXPECT_FLOAT_EQ(cart->position, 3.f);

  // A copy with one misspelt track name, leaving the rest valid, so the error can only be about
  // the binding.
  Json wrongTrack = level;
  wrongTrack["components"][0]["bindings"] = Json::parse(R"({ "Signalz": "Controller" })");
  try {
    Template(wrongTrack, "Test/Level.json").Instantiate();
    // Reached only if nothing was thrown. The error must point at the misspelt entry itself, not
    // just at the component.
    ADD_FAILURE() << "accepted";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.jsonPath(), "/components/0/bindings/Signalz");
  }
}

TEST_F(DirectorTest, AnimationTracksDriveTheAnimatorAtOrBelowTheBoundObject) {
  // Replaces the recording output with the one that drives real animators.
  PlayableDirector::SetAnimationOutput(std::make_shared<AnimatorTrackOutput>());
  auto& d = Make(R"({ "duration": 5, "tracks": [ { "type": "Animation", "name": "Enemy",
      "clips": [ { "clip": "Test/Clips/Idle", "start": 1, "duration": 2, "clipIn": 0.5 } ] } ] })");
  GameObject* enemy = GameObject::Create("Enemy");
  // The animator sits on a child of the bound object, so the output has to search below it.
  auto* animator = GameObject::Create("Model", enemy->transform())->AddComponent<Animator>();
  d.SetGenericBinding("Enemy", enemy);
  d.Play();
  Frames(3);  // 1.5 s
  ASSERT_EQ(animator->trackInputs().size(), 1u);
  // Clip time is timeline time less the start plus the clip-in: 1.5 - 1 + 0.5 = 1.
  EXPECT_DOUBLE_EQ(animator->trackInputs()[0].time, 1.0);
  EXPECT_FLOAT_EQ(animator->trackInputs()[0].weight, 1.f);
  // Four more frames lead to 3.5, and the clip ended at 3.
  Frames(4);  // past the clip: the animator goes back to its own clip
  EXPECT_TRUE(animator->trackInputs().empty());
  // Going back inside the clip brings its input back through Evaluate alone, with no frame in
  // between. Stop then has to clear it again, or the animator would stay on the timeline's pose.
  d.SetTime(2.f);
  d.Evaluate();
  EXPECT_EQ(animator->trackInputs().size(), 1u);
  d.Stop();
  EXPECT_TRUE(animator->trackInputs().empty());
}
