#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <thread>

#include "AudioFixtures.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"

using platform::AudioMixer;
using platform::AudioOutput;

namespace {

class OfflineMix : public testing::Test {
 protected:
  void SetUp() override { AudioOutput::OpenOffline(48000); }
  void TearDown() override { AudioOutput::Close(); }
  AudioMixer& mixer() { return *AudioOutput::mixer(); }
  static std::vector<float> Render(double seconds) { return AudioOutput::RenderOffline(seconds); }
};

}  // namespace

TEST_F(OfflineMix, ClipsAreResampledToTheOutputRateByRateAndPitch) {
  struct Case {
    int clipRate;
    float pitch;
    std::size_t expectedFrames;  // of output, for a 0.1 s clip
  } cases[] = {
      {48000, 1.f, 4800}, {24000, 1.f, 4800}, {22050, 1.f, 4800}, {48000, 2.f, 2400}, {44100, 0.5f, 9600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clipRate << " Hz at pitch " << c.pitch);
    const int voice = mixer().CreateVoice();
    mixer().Play(voice, ConstantClip(0.1f, c.clipRate, {0.5f}), 0.5f, c.pitch, false);
    const auto out = Render(0.3);
    EXPECT_NEAR(static_cast<double>(AudibleFrames(out)), static_cast<double>(c.expectedFrames), 2.0);
    EXPECT_FLOAT_EQ(out[200], 0.25f);  // clip value times gain, on both sides
    EXPECT_FLOAT_EQ(out[201], 0.25f);
    EXPECT_FALSE(mixer().IsPlaying(voice));
    mixer().ReleaseVoice(voice);
  }
}

TEST_F(OfflineMix, StereoKeepsItsSidesAndLoopsRunOnUntilStopped) {
  const int voice = mixer().CreateVoice();
  mixer().Play(voice, ConstantClip(0.01f, 48000, {0.3f, -0.2f}), 1.f, 1.f, true);
  EXPECT_TRUE(mixer().IsPlaying(voice));  // at once, before the audio side has seen it
  auto out = Render(0.1);
  EXPECT_EQ(AudibleFrames(out), 4800u);
  EXPECT_FLOAT_EQ(out[4000], 0.3f);
  EXPECT_FLOAT_EQ(out[4001], -0.2f);
  EXPECT_TRUE(mixer().IsPlaying(voice));
  EXPECT_NEAR(mixer().Position(voice), 0.0, 0.01);

  mixer().SetVolume(voice, 0.5f);  // reached after a short ramp
  out = Render(0.02);
  EXPECT_FLOAT_EQ(out.end()[-2], 0.15f);

  mixer().Stop(voice);
  EXPECT_FALSE(mixer().IsPlaying(voice));
  EXPECT_EQ(AudibleFrames(Render(0.05)), 0u);
}

TEST_F(OfflineMix, PositionFollowsTheMixedOutput) {
  const int voice = mixer().CreateVoice();
  mixer().Play(voice, ConstantClip(1.f, 44100, {0.1f}), 1.f, 1.f, false);
  EXPECT_EQ(mixer().Position(voice), 0.0);
  Render(0.25);
  EXPECT_NEAR(mixer().Position(voice), 0.25, 0.006);  // within one mixed block
  mixer().SetPitch(voice, 2.f);
  Render(0.25);
  EXPECT_NEAR(mixer().Position(voice), 0.75, 0.012);
}

TEST_F(OfflineMix, ManyLoudVoicesAreLimitedAndAQuietOneIsLeftAlone) {
  std::vector<float> sine(48000);
  for (std::size_t i = 0; i < sine.size(); ++i)
    sine[i] = std::sin(2.f * std::numbers::pi_v<float> * 220.f * i / 48000.f);
  auto tone = std::make_shared<platform::AudioClip>(sine, 1, 48000);
  const float pitches[] = {0.5f, 0.75f, 1.f, 1.25f, 1.5f, 1.f};
  std::vector<int> voices;
  for (float pitch : pitches) {
    voices.push_back(mixer().CreateVoice());
    mixer().Play(voices.back(), pitch == 1.f && voices.size() == 6 ? ConstantClip(1.f, 48000, {1.f}) : tone,
                 1.f, pitch, true);
  }
  const auto loud = Render(0.5);
  EXPECT_LE(Peak(loud), AudioMixer::kLimitLevel * 1.000001f);  // float rounding
  EXPECT_GT(Peak(loud), 0.8f);                                 // limited, not silenced

  for (int v : voices) mixer().Stop(v);
  Render(1.0);  // the limiter lets go
  mixer().Play(voices[0], ConstantClip(0.2f, 48000, {0.3f}), 1.f, 1.f, false);
  const auto quiet = Render(0.1);
  EXPECT_FLOAT_EQ(quiet[2000], 0.3f);
}

TEST_F(OfflineMix, AReplacedClipLivesUntilTheAudioSideHasLetGoOfIt) {
  const int voice = mixer().CreateVoice();
  auto first = ConstantClip(1.f, 48000, {0.1f});
  std::weak_ptr<platform::AudioClip> watch = first;
  mixer().Play(voice, std::move(first), 1.f, 1.f, false);
  Render(0.01);
  mixer().Play(voice, ConstantClip(1.f, 48000, {0.2f}), 1.f, 1.f, false);
  mixer().CollectGarbage();
  EXPECT_FALSE(watch.expired());  // the audio side has not seen the new play yet
  Render(0.01);
  EXPECT_TRUE(watch.expired());
}

TEST_F(OfflineMix, AudioSourcePlaysStopsWhenDisabledAndFreesItsVoice) {
  platform::Application app;
  auto* object = platform::GameObject::Create("Speaker");
  auto* source = object->AddComponent<platform::AudioSource>();
  source->Play();  // no clip: nothing to do
  EXPECT_FALSE(source->isPlaying());

  source->SetClip(ConstantClip(0.2f, 48000, {0.5f}));
  source->SetVolume(2.f);  // linear volume stops at 1
  EXPECT_EQ(source->volume(), 1.f);
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(mixer().voiceCount(), 1);
  Render(0.1);
  EXPECT_GT(source->time(), 0.f);
  Render(0.2);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.f);

  source->SetLoop(true);
  source->Play();
  object->SetActive(false);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(AudibleFrames(Render(0.05)), 0u);

  platform::DestroyImmediate(object);
  EXPECT_EQ(mixer().voiceCount(), 0);
}

TEST(AudioDevice, TheSdlDeviceMixesOnItsOwnThread) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ASSERT_TRUE(AudioOutput::OpenDevice());
  EXPECT_FALSE(AudioOutput::isOffline());
  auto mixer = AudioOutput::mixer();
  ASSERT_TRUE(mixer);
  const int voice = mixer->CreateVoice();
  mixer->Play(voice, ConstantClip(0.05f, 48000, {0.5f}), 1.f, 1.f, false);
  // Only a bound against hanging: the clip ends once the device thread has mixed it.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (mixer->IsPlaying(voice) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(mixer->IsPlaying(voice));
  AudioOutput::Close();
  EXPECT_FALSE(AudioOutput::isOpen());
}

// The game leaves the device open until the process ends: at exit the device's thread must stop before the
// mixer it renders into goes, or its next buffer reads freed memory.
TEST(AudioDeviceDeathTest, ADeviceStillOpenAtExitStopsBeforeItsMixerGoes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, so the output is set up inside it
  EXPECT_EXIT(
      {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Registered first, so it runs after the output's own clean-up, while the device thread would mix.
        std::atexit([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
        AudioOutput::OpenDevice();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}
