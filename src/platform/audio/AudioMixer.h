#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

class AudioClip;

// Mixes playing clips into interleaved stereo float output at one rate, resampling each voice by its pitch
// and its clip's rate, applying its gain and limiting the sum so that many loud voices do not clip.
//
// The main thread controls voices by id; its calls only append to a command list. Render (the audio
// thread, or a test rendering offline) takes that list under a lock held for a swap, then mixes without
// locking or allocating. What the audio thread reports back (play position, end of a clip) travels in one
// atomic word per voice. Clips stay alive on the main side until the audio thread has consumed the
// command after which it no longer reads them.
class AudioMixer {
 public:
  static constexpr int kMaxVoices = 256;
  static constexpr int kOutputChannels = 2;
  // The limiter keeps the output at or below this level (about -1 dBFS).
  static constexpr float kLimitLevel = 0.891f;

  explicit AudioMixer(int outputFrequency);
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  int outputFrequency() const { return _outputFrequency; }

  // Main thread.
  int CreateVoice();  // -1 when every voice is taken
  void ReleaseVoice(int voice);
  void Play(int voice, std::shared_ptr<const AudioClip> clip, float volume, float pitch, bool loop);
  void Stop(int voice);
  void SetVolume(int voice, float volume);
  void SetPitch(int voice, float pitch);
  void SetLoop(int voice, bool loop);
  // Playing from Play until Stop or until the audio thread has reached the end of a non-looping clip.
  bool IsPlaying(int voice) const;
  // Seconds into the clip as of the last mixed block; 0 when not playing.
  double Position(int voice) const;
  int voiceCount() const { return _voiceCount; }
  // Frees clips the audio thread can no longer be reading; called once a frame.
  void CollectGarbage();

  // Audio thread. Writes `frames` stereo frames to `out`.
  void Render(float* out, int frames);

 private:
  enum class Op : std::uint8_t { Play, Stop, Volume, Pitch, Loop };
  struct Command {
    std::uint64_t seq;
    Op op;
    std::int32_t voice;
    const AudioClip* clip;
    std::uint32_t generation;
    float value;  // volume
    float pitch;
    bool flag;
  };
  struct Control {  // main thread
    bool allocated = false;
    bool playing = false;
    std::uint32_t generation = 0;
    std::shared_ptr<const AudioClip> clip;
  };
  struct Voice {  // audio thread
    const AudioClip* clip = nullptr;
    double position = 0.0;
    float pitch = 1.f;
    float gain = 0.f;
    float targetGain = 0.f;
    bool loop = false;
    std::uint32_t generation = 0;
  };

  void Push(Command command);
  void Retire(Control& control);
  void Apply(const Command& command);
  // Adds one voice into `out`; false when a non-looping clip has ended.
  bool MixVoice(Voice& voice, float* out, int frames);
  void Limit(float* out, int frames);

  const int _outputFrequency;
  const float _gainStep;      // largest gain change per frame (de-zippering)
  const float _releaseCoeff;  // limiter envelope decay per frame

  // Main thread.
  std::array<Control, kMaxVoices> _controls;
  int _voiceCount = 0;
  std::uint64_t _nextSeq = 1;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<const AudioClip>>> _retired;

  std::mutex _queueMutex;
  std::vector<Command> _pending;  // guarded by _queueMutex

  // Audio thread.
  std::vector<Command> _applying;
  std::array<Voice, kMaxVoices> _voices;
  float _envelope = 0.f;

  // Audio thread to main thread.
  std::atomic<std::uint64_t> _consumedSeq{0};
  std::array<std::atomic<std::uint64_t>, kMaxVoices> _status{};
};

}  // namespace platform
