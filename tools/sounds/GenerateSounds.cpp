// Writes the game's sounds as 16-bit WAV files: an impact for hits ("se_kick"), a dull thud for a body
// that lands ("se_impact"), a metallic clank for blocks, a whoosh, and a seamless music loop. Deterministic:
// the same source gives the same files.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace {

constexpr float kTau = 2.f * std::numbers::pi_v<float>;

class Noise {
 public:
  explicit Noise(std::uint32_t seed) : _state(seed) {}
  float Next() {  // white, -1..1
    _state ^= _state << 13;
    _state ^= _state >> 17;
    _state ^= _state << 5;
    return static_cast<float>(_state) / 2147483648.f - 1.f;
  }

 private:
  std::uint32_t _state;
};

// State-variable filter; one sample at a time, cutoff may change every sample.
class Svf {
 public:
  struct Out {
    float low, band, high;
  };
  Out Step(float in, float cutoff, float q, int rate) {
    const float f = 2.f * std::sin(std::numbers::pi_v<float> * std::min(cutoff, rate / 6.f) / rate);
    _low += f * _band;
    const float high = in - _low - _band / q;
    _band += f * high;
    return {_low, _band, high};
  }

 private:
  float _low = 0.f;
  float _band = 0.f;
};

// A buffer that wraps around, so anything ringing past the end of a loop lands at its start.
struct Track {
  std::vector<float> samples;
  int rate;
  bool wrap;
  Track(float seconds, int sampleRate, bool wraps)
      : samples(static_cast<std::size_t>(seconds * sampleRate)), rate(sampleRate), wrap(wraps) {}
  void Add(std::size_t index, float value) {
    if (wrap) index %= samples.size();
    if (index < samples.size()) samples[index] += value;
  }
  std::size_t At(float seconds) const { return static_cast<std::size_t>(seconds * rate); }
};

void Normalize(std::vector<float>& s, float peak) {
  float max = 0.f;
  for (float v : s) max = std::max(max, std::fabs(v));
  if (max > 0.f)
    for (float& v : s) v *= peak / max;
}

// Short fades at both ends keep the first and last samples from clicking.
void Edges(std::vector<float>& s, int rate, float in, float out) {
  const auto nIn = static_cast<std::size_t>(in * rate);
  const auto nOut = static_cast<std::size_t>(out * rate);
  for (std::size_t i = 0; i < nIn && i < s.size(); ++i) s[i] *= static_cast<float>(i) / nIn;
  for (std::size_t i = 0; i < nOut && i < s.size(); ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / nOut;
}

// A body blow: a falling low thump, a bright crack on top and a little drive to make it land.
void Impact(Track& t, float start, float gain, float crack, std::uint32_t seed) {
  Noise noise(seed);
  Svf snap;
  Svf thwack;
  float phase = 0.f;
  const std::size_t begin = t.At(start);
  const auto length = static_cast<std::size_t>(0.35f * t.rate);
  for (std::size_t i = 0; i < length; ++i) {
    const float s = static_cast<float>(i) / t.rate;
    phase += kTau * (48.f + 140.f * std::exp(-s / 0.03f)) / t.rate;
    const float body = std::sin(phase) * std::exp(-s / 0.11f);
    const float n = noise.Next();
    const float click = snap.Step(n, 3500.f, 0.7f, t.rate).low * std::exp(-s / 0.007f);
    const float mid = thwack.Step(n, 900.f, 2.5f, t.rate).band * std::exp(-s / 0.035f);
    const float mix = body + crack * (1.4f * click + 0.8f * mid);
    t.Add(begin + i, gain * std::tanh(1.8f * mix) / std::tanh(1.8f));
  }
}

std::vector<float> Kick() {
  Track t(0.35f, 44100, false);
  Impact(t, 0.f, 1.f, 1.f, 0x1234567u);
  Normalize(t.samples, 0.9f);
  Edges(t.samples, t.rate, 0.0005f, 0.02f);
  return t.samples;
}

// A limp body on the floor: the blow without most of its crack, under a short muffled slap of cloth and
// skin, so that it reads as a fall rather than a hit.
std::vector<float> Thud() {
  Track t(0.25f, 44100, false);
  Impact(t, 0.f, 1.f, 0.15f, 0x7E11u);
  Noise noise(0xF100Du);
  Svf slap;
  for (std::size_t i = 0; i < t.At(0.06f); ++i) {
    const float s = static_cast<float>(i) / t.rate;
    t.samples[i] += 0.6f * slap.Step(noise.Next(), 700.f, 0.8f, t.rate).low * std::exp(-s / 0.015f);
  }
  Normalize(t.samples, 0.8f);
  Edges(t.samples, t.rate, 0.0005f, 0.04f);
  return t.samples;
}

// A blade on a shield: inharmonic plate modes, a few of them doubled slightly off to beat, over a hard tick.
std::vector<float> Clank() {
  Track t(0.7f, 44100, false);
  const float base = 410.f;
  const float ratios[] = {1.f, 2.76f, 5.40f, 8.93f, 13.34f};
  const float decays[] = {0.32f, 0.22f, 0.14f, 0.09f, 0.05f};
  const float amps[] = {1.f, 0.75f, 0.55f, 0.4f, 0.3f};
  Noise noise(0xBADC0DEu);
  Svf tick;
  for (std::size_t i = 0; i < t.samples.size(); ++i) {
    const float s = static_cast<float>(i) / t.rate;
    float v = 0.f;
    for (int m = 0; m < 5; ++m) {
      const float f = base * ratios[m];
      const float env = std::exp(-s / decays[m]);
      v += amps[m] * env * (std::sin(kTau * f * s) + 0.5f * std::sin(kTau * (f + 3.1f) * s + 1.f));
    }
    v += 2.f * tick.Step(noise.Next(), 6000.f, 0.8f, t.rate).high * std::exp(-s / 0.004f);
    t.samples[i] = v;
  }
  Normalize(t.samples, 0.8f);
  Edges(t.samples, t.rate, 0.0003f, 0.05f);
  return t.samples;
}

// Air past a swinging limb: band-passed noise whose centre rises and falls with the swing.
std::vector<float> Whoosh() {
  Track t(0.5f, 44100, false);
  Noise noise(0xC0FFEEu);
  Svf filter;
  const float total = static_cast<float>(t.samples.size());
  for (std::size_t i = 0; i < t.samples.size(); ++i) {
    const float x = static_cast<float>(i) / total;
    const float swing = std::sin(std::numbers::pi_v<float> * std::pow(x, 0.7f));
    const float cutoff = 350.f + 2300.f * swing * swing;
    t.samples[i] = filter.Step(noise.Next(), cutoff, 1.6f, t.rate).band * swing * swing;
  }
  Normalize(t.samples, 0.7f);
  Edges(t.samples, t.rate, 0.002f, 0.02f);
  return t.samples;
}

// Four bars at 120 beats a minute: kick, snare, hats, a driving bass and a soft pad. Every voice writes
// through the wrapping track, so the loop joins without a seam.
std::vector<float> MusicLoop() {
  constexpr int kRate = 22050;
  constexpr float kBeat = 0.5f;
  Track t(16 * kBeat, kRate, true);
  const float roots[] = {55.f, 43.65f, 65.41f, 49.f};  // A, F, C, G
  const float thirds[] = {1.189f, 1.26f, 1.26f, 1.26f};
  Noise noise(0x5EEDu);
  for (int beat = 0; beat < 16; ++beat) {
    const float at = beat * kBeat;
    Impact(t, at, 0.55f, 0.25f, 0x1000u + static_cast<std::uint32_t>(beat));
    if (beat % 2 == 1) {  // snare
      Svf body;
      for (std::size_t i = 0; i < t.At(0.25f); ++i) {
        const float s = static_cast<float>(i) / kRate;
        const float v = body.Step(noise.Next(), 2500.f, 0.9f, kRate).band * std::exp(-s / 0.05f) +
                        0.5f * std::sin(kTau * 185.f * s) * std::exp(-s / 0.03f);
        t.Add(t.At(at) + i, 0.35f * v);
      }
    }
    for (int half = 0; half < 2; ++half) {  // hats on every eighth, the off-beat ones louder
      Svf hat;
      const float gain = half ? 0.16f : 0.08f;
      for (std::size_t i = 0; i < t.At(0.06f); ++i) {
        const float s = static_cast<float>(i) / kRate;
        t.Add(t.At(at + half * kBeat / 2) + i,
              gain * hat.Step(noise.Next(), 7000.f, 0.7f, kRate).high * std::exp(-s / 0.015f));
      }
    }
  }
  for (int bar = 0; bar < 4; ++bar) {
    const float root = roots[bar];
    for (int eighth = 0; eighth < 8; ++eighth) {  // bass: saw through a closing low-pass
      Svf tone;
      const float f = root * (eighth == 6 ? 1.5f : 1.f);
      const float at = bar * 4 * kBeat + eighth * kBeat / 2;
      for (std::size_t i = 0; i < t.At(kBeat / 2); ++i) {
        const float s = static_cast<float>(i) / kRate;
        const float saw = 2.f * (f * s - std::floor(f * s + 0.5f));
        const float v = tone.Step(saw, 180.f + 900.f * std::exp(-s / 0.06f), 1.2f, kRate).low;
        t.Add(t.At(at) + i, 0.3f * v * std::min(1.f, (kBeat / 2 - s) / 0.01f));
      }
    }
    const float chord[] = {root * 4.f, root * 4.f * thirds[bar], root * 6.f};
    const float barStart = bar * 4 * kBeat;
    for (std::size_t i = 0; i < t.At(4 * kBeat); ++i) {  // pad, swelling through the bar
      const float s = static_cast<float>(i) / kRate;
      const float env = std::sin(std::numbers::pi_v<float> * s / (4 * kBeat));
      float v = 0.f;
      for (float f : chord) v += std::sin(kTau * f * s) + 0.3f * std::sin(kTau * 2.f * f * s);
      t.Add(t.At(barStart) + i, 0.05f * env * v);
    }
  }
  Normalize(t.samples, 0.7f);
  return t.samples;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: generate_sounds OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  struct Sound {
    const char* name;
    std::vector<float> samples;
    int rate;
  };
  const Sound sounds[] = {
      {"se_kick", Kick(), 44100},     {"se_impact", Thud(), 44100},     {"se_block", Clank(), 44100},
      {"se_whoosh", Whoosh(), 44100}, {"bgm_loop", MusicLoop(), 22050},
  };
  for (const Sound& s : sounds) {
    const auto file = folder / (std::string(s.name) + ".wav");
    if (!platform::WriteWav(file, s.samples, 1, s.rate)) {
      std::fprintf(stderr, "generate_sounds: cannot write %s\n", file.string().c_str());
      return 1;
    }
    std::printf("%s: %.3f s\n", file.string().c_str(), static_cast<double>(s.samples.size()) / s.rate);
  }
  return 0;
}
