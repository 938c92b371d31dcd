/*
 * Turns voice commands from the main thread into mixed stereo blocks. Play, Stop and the setters
 * check the voice id, clean the values and queue numbered commands. Render swaps the queue out,
 * applies it in order, adds every voice that has a clip into a cleared buffer, then limits the
 * sum. Two numbers tie the sides together: a command's sequence number decides when a replaced
 * clip may be freed, and a play's generation decides whether a status word belongs to the current
 * play.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/AudioClip.h"

namespace platform {

namespace {

constexpr std::size_t kReservedCommands = 256;

// Status word: generation of the play it describes, an ended flag, and the frame reached in the clip.
constexpr std::uint64_t kEndedBit = 1ull << 31;
constexpr std::uint64_t kFrameMask = kEndedBit - 1;

// The generation fills the upper 32 bits, the ended flag bit 31 and the whole frame bits 0 to 30.
// The clamp keeps a huge frame from spilling into the flag. Generation 3 at frame 10.7 packs as
// 0x30000000A.
std::uint64_t PackStatus(std::uint32_t generation, bool ended, double frame) {
  const auto clamped = static_cast<std::uint64_t>(std::clamp(frame, 0.0, static_cast<double>(kFrameMask)));
  return std::uint64_t(generation) << 32 | (ended ? kEndedBit : 0) | clamped;
}

float SanitizeVolume(float volume) {
  return std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 0.f;
}
// Pitch 0 holds the voice where it is; reverse play is not supported.
float SanitizePitch(float pitch) {
  return std::isfinite(pitch) ? std::clamp(pitch, 0.f, 16.f) : 1.f;
}

}  // namespace

// At 48000 Hz the gain step is 1/240, so a full swing from 0 to 1 takes 240 frames (5 ms), and the
// limiter envelope falls to about 37% in 3840 frames (80 ms).
AudioMixer::AudioMixer(int outputFrequency)
    : _outputFrequency(outputFrequency),
      _gainStep(1.f / (0.005f * static_cast<float>(outputFrequency))),
      _releaseCoeff(std::exp(-1.f / (0.08f * static_cast<float>(outputFrequency)))) {
  // Room for what a lagging audio thread may leave waiting, so that steady play never grows these lists.
  // The retired clips are bounded alike: each waits for one command.
  _pending.reserve(kReservedCommands);
  // Both command lists need the room, because Render swaps them and each takes its turn as the
  // queue.
  _applying.reserve(kReservedCommands);
  _retired.reserve(kReservedCommands);
}

int AudioMixer::CreateVoice() {
  for (int i = 0; i < kMaxVoices; ++i) {
    if (!_controls[i].allocated) {
      _controls[i].allocated = true;
      ++_voiceCount;
      return i;
    }
  }
  return -1;
}

void AudioMixer::ReleaseVoice(int voice) {
  if (voice < 0 || voice >= kMaxVoices || !_controls[voice].allocated) return;
  // Must come before the slot is marked free, since Stop ignores a voice that is not allocated.
  Stop(voice);
  _controls[voice].allocated = false;
  --_voiceCount;
}

void AudioMixer::Push(Command command) {
  // Numbering needs no lock because only the main thread touches the counter. Numbers rise along
  // the list, so its last command has the highest.
  command.seq = _nextSeq++;
  std::lock_guard lock(_queueMutex);
  _pending.push_back(command);
}

void AudioMixer::Retire(Control& control) {
  // The command just pushed is the one after which the audio thread stops reading the old clip.
  if (control.clip) _retired.emplace_back(_nextSeq - 1, std::move(control.clip));
  control.clip.reset();
}

void AudioMixer::Play(int voice, std::shared_ptr<const AudioClip> clip, float volume, float pitch,
                      bool loop) {
  if (voice < 0 || voice >= kMaxVoices || !_controls[voice].allocated) return;
  if (!clip) {
    Stop(voice);
    return;
  }
  Control& c = _controls[voice];
  // A status word left by the previous play no longer matches, so its ended flag cannot end this
  // one.
  ++c.generation;
  Push({0, Op::Play, voice, clip.get(), c.generation, SanitizeVolume(volume), SanitizePitch(pitch), loop});
  // Retire relies on the push just above for its number, and must run before the new clip is
  // stored or it would retire that one.
  Retire(c);
  c.clip = std::move(clip);
  c.playing = true;
}

void AudioMixer::Stop(int voice) {
  if (voice < 0 || voice >= kMaxVoices || !_controls[voice].allocated) return;
  Control& c = _controls[voice];
  // A clip that ran out by itself leaves both fields set, so Stop still goes through and lets go
  // of it.
  if (!c.playing && !c.clip) return;
  Push({0, Op::Stop, voice, nullptr, 0, 0.f, 0.f, false});
  Retire(c);
  c.playing = false;
}

void AudioMixer::SetVolume(int voice, float volume) {
  if (voice < 0 || voice >= kMaxVoices || !_controls[voice].allocated) return;
  Push({0, Op::Volume, voice, nullptr, 0, SanitizeVolume(volume), 0.f, false});
}

void AudioMixer::SetPitch(int voice, float pitch) {
  if (voice < 0 || voice >= kMaxVoices || !_controls[voice].allocated) return;
  Push({0, Op::Pitch, voice, nullptr, 0, 0.f, SanitizePitch(pitch), false});
}

void AudioMixer::SetLoop(int voice, bool loop) {
  if (voice < 0 || voice >= kMaxVoices || !_controls[voice].allocated) return;
  Push({0, Op::Loop, voice, nullptr, 0, 0.f, 0.f, loop});
}

bool AudioMixer::IsPlaying(int voice) const {
  if (voice < 0 || voice >= kMaxVoices) return false;
  const Control& c = _controls[voice];
  if (!c.playing) return false;
  const std::uint64_t status = _status[voice].load(std::memory_order_acquire);
  // A status of another generation means the audio thread has not mixed this play yet, which
  // counts as playing.
  return !(static_cast<std::uint32_t>(status >> 32) == c.generation && (status & kEndedBit));
}

double AudioMixer::Position(int voice) const {
  if (!IsPlaying(voice)) return 0.0;
  const Control& c = _controls[voice];
  const std::uint64_t status = _status[voice].load(std::memory_order_acquire);
  if (static_cast<std::uint32_t>(status >> 32) != c.generation) return 0.0;
  return static_cast<double>(status & kFrameMask) / c.clip->frequency();
}

void AudioMixer::CollectGarbage() {
  // Pairs with the release store in Render: once a number is seen here, the voices have already
  // dropped the clips retired under it.
  const std::uint64_t consumed = _consumedSeq.load(std::memory_order_acquire);
  std::erase_if(_retired, [consumed](const auto& entry) { return entry.first <= consumed; });
}

void AudioMixer::Apply(const Command& command) {
  Voice& v = _voices[command.voice];
  switch (command.op) {
    case Op::Play:
      v.clip = command.clip;
      v.position = 0.0;
      v.gain = v.targetGain = command.value;  // no ramp at the start: it would soften the attack
      v.pitch = command.pitch;
      v.loop = command.flag;
      v.generation = command.generation;
      break;
    case Op::Stop:
      v.clip = nullptr;
      break;
    case Op::Volume:
      v.targetGain = command.value;
      break;
    case Op::Pitch:
      v.pitch = command.pitch;
      break;
    case Op::Loop:
      v.loop = command.flag;
      break;
  }
}

bool AudioMixer::MixVoice(Voice& v, float* out, int frames) {
  const AudioClip& clip = *v.clip;
  const float* data = clip.data().data();
  const auto length = static_cast<double>(clip.samples());
  const std::int64_t last = clip.samples() - 1;
  // Clip frames advanced per output frame: a 24000 Hz clip at pitch 1 into 48000 Hz gives 0.5, so
  // every second output frame is a midpoint between two samples.
  const double step = static_cast<double>(v.pitch) * clip.frequency() / _outputFrequency;
  const bool stereo = clip.channels() == 2;
  for (int i = 0; i < frames; ++i) {
    if (v.position >= length) {
      if (!v.loop) return false;
      // Keeps the overshoot so the loop stays in time: position 100.5 in a 100-frame clip goes on
      // at 0.5.
      v.position = std::fmod(v.position, length);
    }
    const auto index = static_cast<std::int64_t>(v.position);
    const auto frac = static_cast<float>(v.position - static_cast<double>(index));
    // The last frame blends into the first when looping and otherwise into itself, so nothing past
    // the data is read.
    const std::int64_t next = index < last ? index + 1 : (v.loop ? 0 : index);
    float left;
    float right;
    if (stereo) {
      left = data[2 * index] + (data[2 * next] - data[2 * index]) * frac;
      right = data[2 * index + 1] + (data[2 * next + 1] - data[2 * index + 1]) * frac;
    } else {
      left = right = data[index] + (data[next] - data[index]) * frac;
    }
    v.gain += std::clamp(v.targetGain - v.gain, -_gainStep, _gainStep);
    out[2 * i] += left * v.gain;
    out[2 * i + 1] += right * v.gain;
    v.position += step;
  }
  // Reports an end that falls exactly on the block's edge now, not one block later.
  if (!v.loop && v.position >= length) return false;
  return true;
}

// Both channels get the same gain, which keeps the stereo balance. A peak of 1.782 gives 0.891 /
// 1.782 = 0.5. The envelope carries over between blocks, so the release does not restart with each
// one.
void AudioMixer::Limit(float* out, int frames) {
  for (int i = 0; i < frames; ++i) {
    const float peak = std::max(std::fabs(out[2 * i]), std::fabs(out[2 * i + 1]));
    // Instant attack, smooth release: the gain only drops as far as the loudest recent peak needs.
    _envelope = std::max(peak, _envelope * _releaseCoeff);
    if (_envelope > kLimitLevel) {
      const float gain = kLimitLevel / _envelope;
      out[2 * i] *= gain;
      out[2 * i + 1] *= gain;
    }
  }
}

void AudioMixer::Render(float* out, int frames) {
  {
    std::lock_guard lock(_queueMutex);
    std::swap(_pending, _applying);
  }
  if (!_applying.empty()) {
    for (const Command& command : _applying) Apply(command);
    // Stored only after every command is applied, because the main thread may free the retired
    // clips as soon as it sees the number.
    _consumedSeq.store(_applying.back().seq, std::memory_order_release);
    _applying.clear();
  }
  std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames) * kOutputChannels);
  for (int i = 0; i < kMaxVoices; ++i) {
    Voice& v = _voices[i];
    if (!v.clip) continue;
    const bool playing = MixVoice(v, out, frames);
    // A looping voice can finish a block past the end, as MixVoice wraps only before reading a
    // frame.
    const double frame =
        v.clip->samples() > 0 ? std::fmod(v.position, static_cast<double>(v.clip->samples())) : 0.0;
    _status[i].store(PackStatus(v.generation, !playing, playing ? frame : 0.0), std::memory_order_release);
    if (!playing) v.clip = nullptr;
  }
  Limit(out, frames);
}

}  // namespace platform
