// What the audio thread spends on one 10 ms device block: six voices at different pitches (so every one is
// resampled), mono and stereo clips at the content's rates, then the limiter.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"

namespace {

std::shared_ptr<platform::AudioClip> Tone(int channels, int rate, float hz) {
  std::vector<float> data(static_cast<std::size_t>(rate * channels));
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = 0.8f * std::sin(2.f * std::numbers::pi_v<float> * hz * static_cast<float>(i / channels) / rate);
  return std::make_shared<platform::AudioClip>(std::move(data), channels, rate);
}

void MixTenMilliseconds(benchmark::State& state) {
  constexpr int kRate = 48000;
  constexpr int kFrames = kRate / 100;
  platform::AudioMixer mixer(kRate);
  const float pitches[] = {0.5f, 0.8f, 1.f, 1.2f, 1.5f, 2.f};
  for (int i = 0; i < 6; ++i) {
    const int voice = mixer.CreateVoice();
    auto clip = i % 2 ? Tone(2, 22050, 330.f) : Tone(1, 44100, 220.f);
    mixer.Play(voice, clip, 0.9f, pitches[i], true);
  }
  std::vector<float> out(kFrames * platform::AudioMixer::kOutputChannels);
  for (auto _ : state) {
    mixer.Render(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(MixTenMilliseconds);

}  // namespace

BENCHMARK_MAIN();
