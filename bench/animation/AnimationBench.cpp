// Cost of posing characters: one animator's sample and IK pass, one full-body IK solve, and a whole frame
// of a timeline that animates three mannequins.
//
//   build/release/bench/animation/bench_animation
//
// The clips come from the content folder ($SLOWSTRIKE_CONTENT, or the one the build names).

#include <benchmark/benchmark.h>

#include "platform/animation/Animator.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ik/FullBodyBipedIK.h"
#include "platform/models/Mannequin.h"
#include "platform/resources/Resources.h"
#include "platform/timeline/PlayableDirector.h"
#include "platform/timeline/TimelineAsset.h"

namespace {

using platform::Animator;
using platform::AvatarIKGoal;

// Sets both hand goals in every IK pass, as a driver of the animator's IK does.
class HandGoals : public platform::Component {
 public:
  void OnAnimatorIK(int) override {
    Animator* a = GetComponent<Animator>();
    a->SetIKPosition(AvatarIKGoal::LeftHand, {-0.3f, 1.3f, 0.4f});
    a->SetIKPositionWeight(AvatarIKGoal::LeftHand, 1.f);
    a->SetIKPosition(AvatarIKGoal::RightHand, {0.3f, 1.2f, 0.45f});
    a->SetIKPositionWeight(AvatarIKGoal::RightHand, 1.f);
  }
};

struct World {
  World() {
    platform::Log::SetEchoToStderr(false);
    platform::RegisterAnimationTypes();
    platform::RegisterTimelineTypes();
    app.SetFixedFrameDelta(1.f / 60.f);
  }
  Animator* Mannequin(const char* clip, float x) {
    platform::GameObject* go = platform::MakeMannequinTemplate({}, "Models/Bench")->Instantiate();
    go->transform()->SetPosition({x, 0.f, 0.f});
    auto* animator = go->GetComponent<Animator>();
    if (clip) animator->Play(platform::Resources::Load<platform::AnimationClip>(clip));
    return animator;
  }
  platform::Application app;
};

void BM_AnimatorSampleAndIkPass(benchmark::State& state) {
  World w;
  Animator* animator = w.Mannequin("Animations/FighterStance", 0.f);
  animator->gameObject()->AddComponent<HandGoals>();
  for (auto _ : state) {
    animator->Evaluate(1.f / 60.f);
    benchmark::DoNotOptimize(animator->GetBoneTransform(platform::HumanBodyBones::LeftHand)->position());
  }
}
BENCHMARK(BM_AnimatorSampleAndIkPass);

// The hardest case: a hand out of reach pulls the body, the planted feet hold it, all four limbs re-solve.
void BM_FullBodyBipedIKSolve(benchmark::State& state) {
  World w;
  Animator* animator = w.Mannequin("Animations/FighterStance", 0.f);
  auto* ik = animator->gameObject()->AddComponent<platform::FullBodyBipedIK>();
  platform::Transform* target = platform::GameObject::Create("Target")->transform();
  target->SetPosition({0.4f, 1.4f, 1.2f});
  ik->rightHandEffector().target = target;
  ik->rightHandEffector().positionWeight = 1.f;
  ik->rightHandEffector().maintainRelativePositionWeight = 1.f;
  ik->rightArmChain().pull = 0.5f;
  const bool reach = state.range(0) != 0;
  if (!reach) target->SetPosition({0.25f, 1.3f, 0.4f});
  animator->Evaluate(0.f);
  for (auto _ : state) {
    state.PauseTiming();
    animator->Evaluate(0.f);  // a fresh animated pose, as every frame has
    state.ResumeTiming();
    ik->Solve();
  }
  state.SetLabel(reach ? "out of reach, body pulled" : "within reach");
}
BENCHMARK(BM_FullBodyBipedIKSolve)->Arg(0)->Arg(1);

// One engine frame: the director advances, three animators sample their track clips and run the IK pass.
void BM_TimelineThreeCharactersFrame(benchmark::State& state) {
  World w;
  w.app.AddSystem<platform::TimelineSystem>();
  w.app.AddSystem<platform::AnimatorSystem>();
  w.app.AddSystem<platform::FullBodyBipedIKSystem>();
  const char* names[] = {"Fighter", "Enemy1", "Enemy2"};
  nlohmann::ordered_json tracks = nlohmann::ordered_json::array();
  const char* clips[][2] = {{"Animations/FighterStance", "Animations/FighterStance"},
                            {"Animations/EnemyWalk", "Animations/EnemyPunch"},
                            {"Animations/EnemyGuardShield", "Animations/EnemySlashSide"}};
  for (int i = 0; i < 3; ++i) {
    tracks.push_back({{"type", "Animation"},
                      {"name", names[i]},
                      {"clips",
                       {{{"clip", clips[i][0]}, {"start", 0}, {"duration", 2.0}, {"blendOut", 0.5}},
                        {{"clip", clips[i][1]}, {"start", 1.5}, {"duration", 1.5}, {"blendIn", 0.5}}}}});
  }
  auto asset = platform::TimelineAsset::FromJson({{"$type", "Timeline"}, {"tracks", tracks}}, {"bench"});
  auto* director = platform::GameObject::Create("Director")->AddComponent<platform::PlayableDirector>();
  director->SetPlayableAsset(asset);
  for (int i = 0; i < 3; ++i)
    director->SetGenericBinding(names[i], w.Mannequin(nullptr, 2.f * i)->gameObject());
  director->SetWrapMode(platform::DirectorWrapMode::Loop);
  director->Play();
  w.app.Frame();
  Animator* fighter = director->GetGenericBinding("Fighter")->GetComponent<Animator>();
  if (fighter->trackInputs().empty()) state.SkipWithError("the timeline does not drive the animators");
  for (auto _ : state) w.app.Frame();
}
BENCHMARK(BM_TimelineThreeCharactersFrame);

}  // namespace

BENCHMARK_MAIN();
