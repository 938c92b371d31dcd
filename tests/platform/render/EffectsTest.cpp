/*
 * Checks particle systems, trails and lines in two ways. The simulation tests advance an
 * Application by fixed 0.1 s frames and read particle and point counts, while the render tests
 * compare exact pixels at projected world points. Times such as 0.35 s fall between two frame
 * steps, so rounding in the summed time can't move an expiry to another frame. The time scale is
 * static, so the simulation fixture puts it back to 1 after each test.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "platform/core/Object.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"

using namespace platform;

namespace {

// Simulation only: no window needed.
class EffectsSimulation : public testing::Test {
 protected:
  void SetUp() override { app.SetFixedFrameDelta(0.1f); }
  void TearDown() override { Time::SetTimeScale(1.f); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app.Frame();
  }

  Application app;
};

// Makes an effect with one burst at time 0 and no steady rate, so the particle count is exactly
// the burst until they die. The run does not loop.
ParticleSystem* Sparks(float lifetime, int burst) {
  auto* go = GameObject::Create("Sparks");
  go->SetActive(false);  // fields first, then play on activation as an instantiated effect does
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->SetDuration(0.35f);
  ps->SetLooping(false);
  ps->SetRateOverTime(0.f);
  // Both ends of the range are equal, which leaves nothing to chance in lifetime and speed.
  ps->SetStartLifetime(glm::vec2(lifetime));
  ps->SetStartSpeed(glm::vec2(2.f));
  ps->SetBursts({{0.f, glm::vec2(static_cast<float>(burst))}});
  go->SetActive(true);
  return ps;
}

// The first frame fires the burst at age 0. Three more running frames bring the age to 0.3 s and
// the run to 0.4 s, past its 0.35 s; a fourth brings the age to 0.4 s and ends the particles.
TEST_F(EffectsSimulation, BurstLivesItsLifetimeOnGameTimeThenTheEffectGoes) {
  ParticleSystem* ps = Sparks(0.35f, 20);
  ps->SetStopAction(ParticleStopAction::Destroy);
  Ref<GameObject> effect = ps->gameObject();
  EXPECT_TRUE(ps->isPlaying());
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 20);
  const glm::vec3 before = ps->particles()[0].position;
  // Frozen time: nothing ages or moves.
  Time::SetTimeScale(0.f);
  Frames(10);
  EXPECT_EQ(ps->particleCount(), 20);
  EXPECT_EQ(ps->particles()[0].position, before);
  Time::SetTimeScale(1.f);
  Frames(3);  // 0.3 s of life; the run of 0.35 s is over
  EXPECT_EQ(ps->particleCount(), 20);
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(effect);
  EXPECT_NEAR(glm::distance(ps->particles()[0].position, before), 0.6f, 1e-3f);  // 2 m/s for 0.3 s
  Frames(1);
  EXPECT_FALSE(effect);  // all dead, run over: destroyed at the end of that frame
}

// On game time a frame here would last 0.1 / 1200 s, and the burst would hardly move in five
// frames. On the real clock the particles are 0.4 s old after the fifth frame, past their 0.35 s.
TEST_F(EffectsSimulation, IgnoringTheTimeScaleABurstLivesAndGoesOnTheRealClockWhileTimeIsSlowed) {
  Time::SetTimeScale(1.f / 1200.f);
  ParticleSystem* ps = Sparks(0.35f, 20);
  ps->SetIgnoreTimeScale(true);
  ps->SetStopAction(ParticleStopAction::Destroy);
  Ref<GameObject> effect = ps->gameObject();
  Frames(1);
  ASSERT_EQ(ps->particleCount(), 20);
  const glm::vec3 before = ps->particles()[0].position;
  Frames(2);
  EXPECT_NEAR(glm::distance(ps->particles()[0].position, before), 0.4f, 1e-3f);  // 2 m/s for 0.2 real s
  Frames(2);
  EXPECT_FALSE(effect);
}

TEST_F(EffectsSimulation, RateGravityAndLooping) {
  auto* go = GameObject::Create("Dust");
  auto* ps = go->AddComponent<ParticleSystem>();  // plays on its own, looping by default
  ps->SetDuration(0.5f);
  ps->SetRateOverTime(20.f);
  ps->SetStartLifetime(glm::vec2(10.f));
  ps->SetStartSpeed(glm::vec2(0.f));
  ps->SetGravityModifier(1.f);
  ps->SetBursts({{0.2f, glm::vec2(5.f)}});
  Frames(10);  // 1 s: two runs of 0.5 s, each with its burst
  EXPECT_EQ(ps->particleCount(), 20 + 2 * 5);
  EXPECT_NEAR(ps->particles()[0].velocity.y, -9.81f * 0.9f, 1e-3f);  // the first one fell for 0.9 s
  ps->Stop();
  Frames(2);
  // At 20 per second, two more frames would have added 4, so an unchanged 30 shows that Stop ends
  // emission without removing live particles.
  EXPECT_EQ(ps->particleCount(), 30);
  EXPECT_TRUE(ps->isPlaying());  // until the last one dies
}

TEST_F(EffectsSimulation, WithoutPlayOnAwakeNothingStartsUntilPlay) {
  auto* go = GameObject::Create("Idle");
  go->SetActive(false);
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->SetPlayOnAwake(false);
  go->SetActive(true);
  Frames(5);
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Play();
  Frames(5);
  EXPECT_GT(ps->particleCount(), 0);
}

TEST_F(EffectsSimulation, TrailDropsPointsAsItMovesAndForgetsThemOnGameTime) {
  auto* go = GameObject::Create("Hand");
  auto* trail = go->AddComponent<TrailRenderer>();
  trail->SetTime(0.35f);
  trail->SetMinVertexDistance(0.5f);
  // Points fall at x = 0, 0.6 and 1.2, in frames 1, 3 and 4: 0.2 is too near the first point,
  // while 0.6 and 1.2 each lie 0.6 past the last one, over the 0.5 minimum.
  for (float x : {0.f, 0.2f, 0.6f, 1.2f}) {  // the second step is too short for a point
    go->transform()->SetPosition({x, 0.f, 0.f});
    Frames(1);
  }
  ASSERT_EQ(trail->positionCount(), 3);
  EXPECT_EQ(trail->GetPosition(1), glm::vec3(0.6f, 0.f, 0.f));
  Time::SetTimeScale(0.f);
  Frames(20);
  EXPECT_EQ(trail->positionCount(), 3);
  Time::SetTimeScale(1.f);
  // Emission stops before the jump to x = 5, which is far enough to drop a new point and upset the
  // counts.
  trail->SetEmitting(false);
  go->transform()->SetPosition({5.f, 0.f, 0.f});
  Frames(1);  // the first point is 0.4 s old now
  EXPECT_EQ(trail->positionCount(), 2);
  // The two points left are 0.2 s and 0.1 s old; three frames make them 0.5 s and 0.4 s.
  Frames(3);
  EXPECT_EQ(trail->positionCount(), 0);
}

using EffectsRender = RenderFixture;

// A line shows between its points; its texture scrolls with the material's offset.
TEST_F(EffectsRender, LineTextureScrollsWithTheMaterialOffset) {
  auto texture = std::make_shared<Texture>(2, 1, glm::u8vec4(0, 0, 0, 255));  // black right half
  texture->SetPixel(0, 0, {255, 255, 255, 255});                              // white left half
  texture->SetFilterMode(FilterMode::Point);
  auto material = Colour({1.f, 1.f, 1.f, 1.f});
  material->SetMainTexture(texture);
  auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
  line->SetPositions({{-1.f, 1.f, 0.f}, {1.f, 1.f, 0.f}});
  line->SetStartWidth(0.3f);
  line->SetEndWidth(0.3f);
  line->SetSharedMaterial(material);

  // A quarter of the way along the line u is 0.25, in the white half; the later offset of 0.5
  // moves it to 0.75, in the black half.
  const glm::ivec2 quarter = At(camera->WorldToScreenPoint({-0.5f, 1.f, 0.f}));
  const glm::ivec2 off = At(camera->WorldToScreenPoint({-0.5f, 1.5f, 0.f}));
  auto image = Frame();
  EXPECT_EQ(image->GetPixel(quarter.x, quarter.y), glm::u8vec4(255, 255, 255, 255));
  EXPECT_EQ(image->GetPixel(off.x, off.y), glm::u8vec4(0, 0, 255, 255));
  line->material()->SetMainTextureOffset({0.5f, 0.f});  // its own copy: the shared one is untouched
  EXPECT_EQ(material->mainTextureOffset(), glm::vec2(0.f));
  image = Frame();
  EXPECT_EQ(image->GetPixel(quarter.x, quarter.y), glm::u8vec4(0, 0, 0, 255));
}

TEST_F(EffectsRender, TrailAndParticlesShow) {
  auto* hand = GameObject::Create("Hand");
  auto* trail = hand->AddComponent<TrailRenderer>();
  trail->SetStartWidth(0.2f);
  trail->SetEndWidth(0.2f);
  trail->SetStartColor({0.f, 1.f, 0.f, 1.f});
  trail->SetEndColor({0.f, 1.f, 0.f, 1.f});
  trail->SetSharedMaterial(Colour({1.f, 1.f, 1.f, 1.f}));
  // The trail picks up points as frames run, so each position needs a frame of its own.
  for (float x : {-1.5f, -1.f, -0.5f, 0.f}) {
    hand->transform()->SetPosition({x, 2.f, 0.f});
    app->Frame();
  }
  auto* sparks = GameObject::Create("Sparks");
  sparks->transform()->SetPosition({1.f, 0.f, 0.f});
  auto* ps = sparks->AddComponent<ParticleSystem>();
  ps->SetShape(ParticleShape::Point);
  ps->SetStartSpeed(glm::vec2(0.f));
  ps->SetStartSize(glm::vec2(0.5f));
  ps->SetStartColor({1.f, 0.f, 0.f, 1.f});
  auto additive = Colour({1.f, 1.f, 1.f, 1.f});
  additive->SetRenderMode(RenderMode::Additive);
  ps->SetSharedMaterial(additive);
  ps->Emit(1);

  auto image = Frame();
  const glm::ivec2 onTrail = At(camera->WorldToScreenPoint({-0.75f, 2.f, 0.f}));
  EXPECT_EQ(image->GetPixel(onTrail.x, onTrail.y), glm::u8vec4(0, 255, 0, 255));
  const glm::ivec2 spark = At(camera->WorldToScreenPoint({1.f, 0.f, 0.f}));
  EXPECT_EQ(image->GetPixel(spark.x, spark.y), glm::u8vec4(255, 0, 255, 255));  // red added onto blue
}

}  // namespace
