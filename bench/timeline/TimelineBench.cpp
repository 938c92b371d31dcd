// Per-frame cost of the timeline and the camera rig on their own: a level-sized director advancing with
// its markers, activations and float curves (animation tracks go to an output that keeps nothing, so the
// animators' own cost, measured in bench/animation, is left out); a camera brain choosing among a level's
// virtual cameras while blending and shaking; a path evaluated by distance.
//
//   build/release/bench/timeline/bench_timeline

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/camerarig/CameraBrain.h"
#include "platform/camerarig/CameraPath.h"
#include "platform/camerarig/Impulse.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/timeline/PlayableDirector.h"

namespace {

using Json = nlohmann::ordered_json;

struct Counter final : platform::Component {
  int calls = 0;
  float value = 0.f;
  void Call() { ++calls; }
  // The tracks name these two strings as "entryPoint" and "field", so a rename here has to be
  // repeated in the JSON.
  static void DescribeTimelineTargets(platform::TimelineTargetSet<Counter>& t) {
    t.EntryPoint("Call", &Counter::Call).FloatField("value", &Counter::value);
  }
};

class NoOutput final : public platform::AnimationTrackOutput {
 public:
  void Apply(platform::GameObject&, const std::vector<platform::AnimationClipSample>& samples) override {
    // Makes the samples count as used, so the compiler cannot drop the work of producing them.
    benchmark::DoNotOptimize(samples.data());
  }
  void Release(platform::GameObject&) override {}
};

// Each benchmark declares its World first, so the application is destroyed after the locals that
// follow it.
struct World {
  World() {
    platform::Log::SetEchoToStderr(false);
    app.SetFixedFrameDelta(1.f / 60.f);
  }
  platform::Application app;
};

// A 20 s level: four characters with three clips each, two activations, 24 markers, two float curves.
void BM_DirectorAdvanceLevelTimeline(benchmark::State& state) {
  // The library may call this function several times with different iteration counts. The setup is
  // repeated on each call, but only the loop over `state` is timed.
  World w;
  platform::TimelineTargets::Register<Counter>("Counter");
  platform::PlayableDirector::SetAnimationOutput(std::make_shared<NoOutput>());
  // An empty clip made in memory stands behind the path, so no content file is needed.
  platform::Resources::RegisterProvider("Bench/Clip",
                                        [] { return std::make_shared<platform::AnimationClip>(); });
  Json tracks = Json::array();
  for (int c = 0; c < 4; ++c) {
    Json clips = Json::array();
    // The clips run 0 to 7, 6.5 to 13.5 and 13 to 20 s: each overlaps the next by 0.5 s, the same
    // length as the blends.
    for (int k = 0; k < 3; ++k)
      clips.push_back({{"clip", "Bench/Clip"},
                       {"start", 6.5 * k},
                       {"duration", 7.0},
                       {"blendIn", 0.5},
                       {"blendOut", 0.5}});
    tracks.push_back({{"type", "Animation"}, {"name", "Character" + std::to_string(c)}, {"clips", clips}});
  }
  for (int a = 0; a < 2; ++a)
    tracks.push_back(
        {{"type", "Activation"},
         {"name", "Trail" + std::to_string(a)},
         {"clips", {{{"start", 3.0 + a}, {"duration", 1.0}}, {{"start", 12.0 + a}, {"duration", 1.0}}}}});
  Json markers = Json::array();
  // Markers lie from 0.1 s to 0.8 * 23 + 0.1 = 18.5 s, all inside the 20 s.
  for (int m = 0; m < 24; ++m) markers.push_back({{"time", 0.8 * m + 0.1}, {"entryPoint", "Call"}});
  tracks.push_back({{"type", "Signal"}, {"name", "Level"}, {"markers", markers}});
  for (int f = 0; f < 2; ++f)
    tracks.push_back({{"type", "Float"},
                      {"name", "Dolly" + std::to_string(f)},
                      {"field", "value"},
                      {"interpolation", "Smooth"},
                      {"keys", {{0, 0}, {5, 3}, {10, 4}, {20, 12}}}});
  auto asset = platform::TimelineAsset::FromJson({{"tracks", tracks}}, {"bench"});

  platform::GameObject* root = platform::GameObject::Create("Level");
  root->AddComponent<Counter>();
  auto* director = root->AddComponent<platform::PlayableDirector>();
  director->SetPlayableAsset(asset);
  // Targets are bound by track name, so the names above must stay distinct; "Level" is also looked
  // up again for the label.
  for (const auto& track : asset->tracks()) {
    platform::GameObject* go = platform::GameObject::Create(track->name());
    go->AddComponent<Counter>();
    director->SetGenericBinding(track->name(), go);
  }
  // 1200 steps of 1/60 s cover the 20 s. Looping keeps clips and markers coming however many
  // iterations are run.
  director->SetWrapMode(platform::DirectorWrapMode::Loop);
  director->Play();
  for (auto _ : state) director->Advance(1.0 / 60.0);
  state.SetLabel(std::to_string(director->GetGenericBinding("Level")->GetComponent<Counter>()->calls) +
                 " markers fired");
}
BENCHMARK(BM_DirectorAdvanceLevelTimeline);

// A level's twelve virtual cameras, a blend always in progress and three shakes alive.
void BM_BrainUpdateBlendingAndShaking(benchmark::State& state) {
  World w;
  auto* brain = platform::GameObject::Create("Main Camera")->AddComponent<platform::CameraBrain>();
  // At 1/60 s a step, a blend of 1e9 s needs about 6e10 iterations to finish, far more than a run
  // makes.
  brain->defaultBlend() = {platform::CameraBlendStyle::EaseInOut, 1e9f};
  std::vector<platform::VirtualCamera*> cameras;
  for (int i = 0; i < 12; ++i) {
    platform::GameObject* go = platform::GameObject::Create("Cam" + std::to_string(i));
    go->transform()->SetPosition({static_cast<float>(i), 1.5f, -4.f});
    go->AddComponent<platform::ImpulseListener>();
    auto* cam = go->AddComponent<platform::VirtualCamera>();
    // The last camera outranks the others (5 against 1), so it is the one chosen by the first
    // update.
    cam->SetPriority(i == 11 ? 5 : 1);
    cameras.push_back(cam);
  }
  // This update makes camera 11 live before the priorities change; without it the switch to camera
  // 0 would have no earlier camera to blend from.
  brain->UpdateBrain(0.f);
  cameras[0]->SetPriority(10);  // the switch: blends for as long as the benchmark runs
  auto& impulses = platform::ImpulseManager::instance();
  impulses.SetIgnoreTimeScale(true);
  auto* source = platform::GameObject::Create("Source")->AddComponent<platform::ImpulseSource>();
  source->envelope() = {0.f, 1e9f, 1.f};
  for (int i = 0; i < 3; ++i) source->GenerateImpulse({1.f, 1.5f, 0.f});
  for (auto _ : state) brain->UpdateBrain(1.f / 60.f);
  // Checked after the timed loop: if the blend has ended, the figure would describe cheaper work,
  // so the run is reported as an error instead.
  if (!brain->isBlending()) state.SkipWithError("the brain is not blending");
  // The manager is shared by the whole process. Impulses left in it would still be there on the
  // next call of this function, which would then shake with six instead of three.
  impulses.Clear();
}
BENCHMARK(BM_BrainUpdateBlendingAndShaking);

void BM_PathEvaluateByDistance(benchmark::State& state) {
  World w;
  auto* path = platform::GameObject::Create("Path")->AddComponent<platform::CameraPath>();
  std::vector<glm::vec3> points;
  // Steps of 0.628 radians are close to a tenth of a turn, so ten points go once round a circle of
  // radius 4, with heights cycling through 0, 0.3 and 0.6.
  for (int i = 0; i < 10; ++i)
    points.push_back(
        {4.f * std::cos(0.628f * i), 0.3f * static_cast<float>(i % 3), 4.f * std::sin(0.628f * i)});
  path->SetWaypoints(points);
  path->SetLooped(true);
  float d = 0.f;
  for (auto _ : state) {
    // The distance is never wrapped here, so it soon passes the end of the path and relies on the
    // path being looped. A lap is roughly 25 units, or some 68 steps, which spreads the samples
    // over all segments.
    d += 0.37f;
    benchmark::DoNotOptimize(path->EvaluatePosition(d, platform::PathPositionUnits::Distance));
    benchmark::DoNotOptimize(path->EvaluateTangent(d, platform::PathPositionUnits::Distance));
  }
}
BENCHMARK(BM_PathEvaluateByDistance);

}  // namespace

// Supplies `main`, which runs the benchmarks registered above.
BENCHMARK_MAIN();
