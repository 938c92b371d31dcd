/*
 * Checks two halves of the timeline code. The first tests parse JSON texts and look at the tracks,
 * marker lists, control clips and duration that come out, or at the ContentError that bad content
 * raises. The later ones skip JSON: they fill an AnimationTrack or a FloatTrack by hand and ask it
 * for samples or values at chosen times. A text that names an animation clip is resolved through
 * Resources while it is parsed, so the provider for that path has to be registered first.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/resources/Resources.h"
#include "platform/timeline/TimelineAsset.h"

using namespace platform;
using Json = nlohmann::ordered_json;

namespace {

// An asset that loads without trouble but has the wrong type, so that the type check is what
// rejects it and not a failed lookup.
class NotAClip final : public Asset {};

// The location given here is the file name that a ContentError reports, which the test of content
// mistakes compares with e.file().
std::shared_ptr<TimelineAsset> Parse(const std::string& text) {
  return TimelineAsset::FromJson(Json::parse(text), ContentLocation{"Test/Timeline.json"});
}

// Sets the timing alone. Blends, speed, clipIn and extrapolation keep their defaults until a test
// changes them on the returned copy.
AnimationTrackClip Clip(double start, double duration) {
  AnimationTrackClip c;
  c.start = start;
  c.duration = duration;
  return c;
}

// The default duration of 100 lies far past the clips used here, so the rule for the very end of
// the timeline stays out of play unless a test passes its own duration.
std::vector<AnimationClipSample> SampleAt(const AnimationTrack& track, double t, double duration = 100.0) {
  std::vector<AnimationClipSample> out;
  track.Sample(t, duration, out);
  return out;
}

}  // namespace

TEST(TimelineAssetTest, ReadsTracksAndListsMarkersInTrackThenMarkerOrder) {
  // This comes before Parse because the clip path is looked up during parsing; without a provider
  // the text would be refused with "no asset".
  Resources::RegisterProvider("Test/Clips/Walk", [] { return std::make_shared<AnimationClip>(); });
  auto asset = Parse(R"({
    "$type": "Timeline",
    "tracks": [
      { "type": "Signal", "name": "Level",
        "markers": [ { "time": 5, "entryPoint": "SetIk" }, { "time": 2, "entryPoint": "SetIk" } ] },
      { "type": "Animation", "name": "Enemy", "markers": [ { "time": 3 } ],
        "clips": [ { "clip": "Test/Clips/Walk", "start": 1, "duration": 6, "clipIn": 0.5, "speed": 2,
                     "blendIn": 1, "postExtrapolation": "Hold" } ] },
      { "type": "Activation", "name": "Trail", "postPlayback": "Revert",
        "clips": [ { "start": 2, "duration": 1 } ] },
      { "type": "Float", "name": "Dolly", "component": "MyDollyCart", "field": "m_Position",
        "interpolation": "Smooth", "keys": [ [0, 0], [4, 8] ] }
    ] })");
  ASSERT_EQ(asset->tracks().size(), 4u);
  EXPECT_EQ(asset->FindTrack("Trail"), 2);
  EXPECT_EQ(asset->FindTrack("Nope"), -1);
  // The clip runs from 1 for 6 seconds, so it ends at 7. Its speed of 2 and its clipIn do not
  // change that, and the last marker (5), the activation clip (3) and the last key (4) all come
  // earlier.
  EXPECT_DOUBLE_EQ(asset->duration(), 7.0);  // the end of the animation clip

  std::vector<double> listed;
  for (const auto& m : asset->markers()) listed.push_back(m.time);
  // Content order: 5 and 2 from the Signal track, then 3 from the Animation track. Sorting by time
  // is left to markersByTime().
  EXPECT_EQ(listed, (std::vector<double>{5, 2, 3}));
  std::vector<double> firing;
  for (const auto& m : asset->markersByTime()) firing.push_back(m.time);
  EXPECT_EQ(firing, (std::vector<double>{2, 3, 5}));

  // The static_cast checks nothing at run time, so the indexes 1, 2 and 3 used here must match the
  // order of the Animation, Activation and Float tracks in the text above.
  const auto& anim = static_cast<const AnimationTrack&>(*asset->tracks()[1]);
  ASSERT_EQ(anim.clips.size(), 1u);
  EXPECT_NE(anim.clips[0].clip, nullptr);
  EXPECT_EQ(anim.clips[0].postExtrapolation, ClipExtrapolation::Hold);
  const auto& curve = static_cast<const FloatTrack&>(*asset->tracks()[3]);
  EXPECT_EQ(curve.component, "MyDollyCart");
  EXPECT_EQ(curve.interpolation, CurveInterpolation::Smooth);
  EXPECT_EQ(static_cast<const ActivationTrack&>(*asset->tracks()[2]).postPlayback, PostPlaybackState::Revert);

  // With no tracks there is no content to measure, so 12 can only come from the written duration.
  EXPECT_DOUBLE_EQ(Parse(R"({ "duration": 12, "tracks": [] })")->duration(), 12.0);
}

TEST(TimelineAssetTest, ControlClipsAreListedByStartAndAreNotMarkers) {
  auto asset = Parse(R"({ "tracks": [
      { "type": "Signal", "name": "Level", "markers": [ { "time": 1, "entryPoint": "SetIk" } ] },
      { "type": "Control", "name": "Late", "clips": [ { "start": 3, "duration": 4, "entryPoint": "B" } ] },
      { "type": "Control", "name": "Early", "clips": [
          { "start": 0, "duration": 0.5, "entryPoint": "A" }, { "start": 3, "duration": 1, "entryPoint": "C" }
      ] } ] })");
  ASSERT_EQ(asset->markers().size(), 1u);  // the clips add no marker
  std::vector<std::string> firing;
  for (const auto& ref : asset->controlClips()) {
    // The index in a ref is its place in this sorted list, not the place of the clip within its
    // track.
    EXPECT_EQ(asset->controlClips()[static_cast<std::size_t>(ref.index)].time, ref.time);
    firing.push_back(asset->controlClip(ref).entryPoint);
  }
  // B and C both start at 3. B's track stands first in the text, so B stays ahead, while A moves
  // to the front with its start of 0.
  EXPECT_EQ(firing, (std::vector<std::string>{"A", "B", "C"}));  // a tie keeps track order
  // B ends at 3 + 4 = 7, C at 4 and A at 0.5.
  EXPECT_DOUBLE_EQ(asset->duration(), 7.0);                      // the end of the longest clip
}

TEST(TimelineAssetTest, MarkerTimesSurviveANarrowingToFloat) {
  auto asset =
      Parse(R"({ "tracks": [ { "type": "Signal", "name": "S", "markers": [ { "time": 2.3 } ] } ] })");
  const double t = asset->markers()[0].time;
  // 2.3 has no exact binary form, and its nearest double differs from its nearest float. The
  // comparison therefore holds only if the time was already rounded to float on loading, so that
  // code which keeps times as float still compares equal to the marker.
  EXPECT_EQ(static_cast<double>(static_cast<float>(t)), t);
}

TEST(TimelineAssetTest, ContentMistakesNameTheirPath) {
  // The path is compared in full, the words only as a part of the message, so the rest of the
  // wording may change freely.
  struct Case {
    const char* json;
    const char* path;
    const char* words;
  };
  // A missing field is reported at the object that lacks it, a bad or unknown one at the field
  // itself. Two keys at the same time 1 are refused, so key times must strictly increase. Control
  // clips within one track must be written in order of start: 2 followed by 1 is reported at the
  // second clip.
  const Case cases[] = {
      {R"({ "tracks": [ { "type": "Signal", "name": "A" }, { "type": "Signal", "name": "A" } ] })",
       "/tracks/1/name", "already named"},
      {R"({ "tracks": [ { "type": "Wobble", "name": "A" } ] })", "/tracks/0/type", "unknown value"},
      {R"({ "tracks": [ { "type": "Signal" } ] })", "/tracks/0", "missing \"name\""},
      {R"({ "tracks": [ { "type": "Signal", "name": "A", "markers": [ { "tim": 1 } ] } ] })",
       "/tracks/0/markers/0/tim", "unknown field"},
      {R"({ "tracks": [ { "type": "Signal", "name": "A", "markers": [ { "time": -1 } ] } ] })",
       "/tracks/0/markers/0/time", "below"},
      {R"({ "tracks": [ { "type": "Float", "name": "A", "field": "f", "keys": [ [1, 0], [1, 2] ] } ] })",
       "/tracks/0/keys/1", "increase"},
      {R"({ "tracks": [ { "type": "Float", "name": "A", "field": "f", "keys": [ [1] ] } ] })",
       "/tracks/0/keys/0", "[time, value]"},
      {R"({ "tracks": [ { "type": "Animation", "name": "A",
            "clips": [ { "clip": "Test/Clips/Missing", "start": 0, "duration": 1 } ] } ] })",
       "/tracks/0/clips/0/clip", "no asset"},
      {R"({ "tracks": [ { "type": "Animation", "name": "A",
            "clips": [ { "clip": "Test/NotAClip", "start": 0, "duration": 1 } ] } ] })",
       "/tracks/0/clips/0/clip", "not an animation clip"},
      {R"({ "tracks": [ { "type": "Activation", "name": "A",
            "clips": [ { "start": 0 } ] } ] })",
       "/tracks/0/clips/0", "missing \"duration\""},
      {R"({ "tracks": "none" })", "/tracks", "expected an array"},
      {R"({ "tracks": [ { "type": "Control", "name": "A",
            "clips": [ { "start": 0, "duration": 1 } ] } ] })",
       "/tracks/0/clips/0", "missing \"entryPoint\""},
      {R"({ "tracks": [ { "type": "Control", "name": "A",
            "clips": [ { "start": 0, "duration": 1, "entryPoint": "" } ] } ] })",
       "/tracks/0/clips/0/entryPoint", "must name"},
      {R"({ "tracks": [ { "type": "Control", "name": "A", "clips": [
            { "start": 2, "duration": 1, "entryPoint": "Go" }, { "start": 1, "duration": 1, "entryPoint": "Go" }
          ] } ] })",
       "/tracks/0/clips/1/start", "ordered by start"},
  };
  // Registered ahead of the loop for the "not an animation clip" case. "Test/Clips/Missing" must
  // stay without a provider, or its case would no longer end in "no asset".
  Resources::RegisterProvider("Test/NotAClip", [] { return std::make_shared<NotAClip>(); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      Parse(c.json);
      // A failure that does not end the test, so the remaining cases still run. Parsing without an
      // exception is itself the mistake here.
      ADD_FAILURE() << "accepted";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "Test/Timeline.json");
      EXPECT_EQ(e.jsonPath(), c.path);
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
  }
}

TEST(TimelineAssetTest, AnimationClipsBlendAndMapTimelineTimeToClipTime) {
  AnimationTrack track("A");
  auto first = Clip(1.0, 4.0);
  first.clipIn = 0.5;
  first.speed = 2.0;
  first.blendIn = 1.0;
  first.blendOut = 2.0;
  track.clips.push_back(first);

  EXPECT_TRUE(SampleAt(track, 0.5).empty());  // before the clip, no extrapolation
  auto s = SampleAt(track, 1.5);
  ASSERT_EQ(s.size(), 1u);
  // At 1.5 the clip has run for 0.5 seconds. At speed 2 that covers 1 second of the animation,
  // added to the clipIn of 0.5: 1.5.
  EXPECT_DOUBLE_EQ(s[0].time, 0.5 + 0.5 * 2.0);
  EXPECT_FLOAT_EQ(s[0].weight, 0.5f);  // half way up the blend in
  // 2.5 lies between the end of the blend in (1 + 1 = 2) and the start of the blend out (5 - 2 =
  // 3).
  EXPECT_FLOAT_EQ(SampleAt(track, 2.5)[0].weight, 1.f);
  // The weight is the time left over the blend length: (5 - 4.5) / 2 = 0.25.
  EXPECT_FLOAT_EQ(SampleAt(track, 4.5)[0].weight, 0.25f);  // three quarters down the blend out
  EXPECT_TRUE(SampleAt(track, 5.0).empty());               // the end belongs to what follows
  // ...except at the end of the timeline, where the last frame is held.
  ASSERT_EQ(SampleAt(track, 5.0, 5.0).size(), 1u);
  EXPECT_DOUBLE_EQ(SampleAt(track, 5.0, 5.0)[0].time, 0.5 + 4.0 * 2.0);
}

TEST(TimelineAssetTest, ExtrapolationFillsGapsBeforeTheFirstClipAndAfterEachClip) {
  AnimationTrack track("A");
  auto a = Clip(2.0, 1.0);
  a.clipIn = 0.25;
  a.preExtrapolation = ClipExtrapolation::Hold;
  a.postExtrapolation = ClipExtrapolation::Continue;
  auto b = Clip(5.0, 1.0);
  b.preExtrapolation = ClipExtrapolation::Continue;  // not the first clip: ignored
  b.postExtrapolation = ClipExtrapolation::Hold;
  // The clips must be in place before the table below takes their addresses; adding one later
  // could move them and leave those pointers dangling. Samples are matched to clips by address
  // too.
  track.clips = {a, b};

  struct Case {
    double t;
    const AnimationTrackClip* clip;
    double clipTime;
  };
  // Worked values: at 4 the first clip has run 2 seconds since its start, giving 0.25 + 2 = 2.25.
  // That gap is also where the second clip's ignored preExtrapolation would show up, as a second
  // sample or a wrong clip.
  const Case cases[] = {
      {0.0, &track.clips[0], 0.25},  // held on its first frame
      {4.0, &track.clips[0], 2.25},  // carried on from its start
      {5.5, &track.clips[1], 0.5},   // inside the second clip
      {9.0, &track.clips[1], 1.0},   // held on its last frame
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    auto s = SampleAt(track, c.t);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].clip, c.clip);
    EXPECT_DOUBLE_EQ(s[0].time, c.clipTime);
    EXPECT_FLOAT_EQ(s[0].weight, 1.f);
  }
}

TEST(TimelineAssetTest, FloatCurvesInterpolateAndClampAtTheirEnds) {
  FloatTrack track("F");
  // The segments have different slopes, 5 per second and then 2 per second, so a value taken from
  // the wrong segment is noticed.
  track.keys = {{1.0, 0.f}, {3.0, 10.f}, {4.0, 12.f}};
  struct Case {
    CurveInterpolation mode;
    double t;
    float expected;
  };
  // Linear at 2.0 is half way from 0 to 10, and at 3.5 half way from 10 to 12. Times 0 and 9 lie
  // outside the keys and take the nearest end value. Constant keeps the earlier key up to, but not
  // including, the time of the next one.
  const Case cases[] = {
      {CurveInterpolation::Linear, 0.0, 0.f},   {CurveInterpolation::Linear, 2.0, 5.f},
      {CurveInterpolation::Linear, 3.5, 11.f},  {CurveInterpolation::Linear, 9.0, 12.f},
      {CurveInterpolation::Constant, 2.9, 0.f}, {CurveInterpolation::Constant, 3.0, 10.f},
      {CurveInterpolation::Smooth, 3.0, 10.f},  // passes through its keys
      {CurveInterpolation::Smooth, 1.0, 0.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.mode) << " at " << c.t);
    track.interpolation = c.mode;
    EXPECT_NEAR(track.Evaluate(c.t), c.expected, 1e-5f);
  }
  // Smooth starts flat and stays between its neighbouring keys where they rise steadily.
  track.interpolation = CurveInterpolation::Smooth;
  // Compares the rise over two stretches of 0.1 seconds, one at the first key and one near the
  // middle of the segment. A straight line would rise by about 0.5 in both.
  EXPECT_LT(track.Evaluate(1.1) - track.Evaluate(1.0), (track.Evaluate(2.0) - track.Evaluate(1.9)));
  // 0 and 12 are the lowest and highest key values, so this fails on a curve that overshoots them
  // anywhere along its length.
  for (double t = 1.0; t <= 4.0; t += 0.05) {
    EXPECT_GE(track.Evaluate(t), 0.f);
    EXPECT_LE(track.Evaluate(t), 12.f);
  }
}
