#include "platform/audio/AudioOutput.h"

#include <SDL.h>

#include <cmath>
#include <string_view>

#include "platform/audio/AudioMixer.h"
#include "platform/core/Log.h"

namespace platform {

namespace {

struct OutputState {
  std::shared_ptr<AudioMixer> mixer;
  SDL_AudioDeviceID device = 0;
  bool offline = false;
  std::string driver;
  double offlineSeconds = 0.0;
  std::int64_t offlineFrames = 0;
};

// The game leaves the device open until the process ends; at exit its thread must stop before the mixer it
// renders into goes.
struct ClosedAtExit {
  OutputState state;
  ~ClosedAtExit() {
    if (state.device != 0) SDL_CloseAudioDevice(state.device);  // waits for the callback to return
  }
};

OutputState& State() {
  static ClosedAtExit output;
  return output.state;
}

void Callback(void* userdata, Uint8* stream, int length) {
  static_cast<AudioMixer*>(userdata)->Render(
      reinterpret_cast<float*>(stream),
      length / static_cast<int>(sizeof(float) * AudioMixer::kOutputChannels));
}

bool TryOpen(OutputState& st) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = AudioOutput::kDefaultFrequency;
  want.format = AUDIO_F32SYS;
  want.channels = AudioMixer::kOutputChannels;
  // SDL's silent driver paces its thread by sleeping a block at a time, and closing the device waits out
  // that sleep: a block of 512 frames costs every headless run about 25 ms at exit. Nobody hears its
  // latency, so it gets small blocks.
  const char* driver = SDL_GetCurrentAudioDriver();
  want.samples = driver && std::string_view(driver) == "dummy" ? 128 : 512;
  want.callback = Callback;
  SDL_AudioSpec have{};
  // The mixer is made for the rate the device settles on; SDL converts format and channels for us.
  auto mixer = std::make_shared<AudioMixer>(want.freq);
  want.userdata = mixer.get();
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  if (have.freq != want.freq) {
    SDL_CloseAudioDevice(device);
    mixer = std::make_shared<AudioMixer>(have.freq);
    want.freq = have.freq;
    want.userdata = mixer.get();
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
  }
  st.mixer = std::move(mixer);
  st.device = device;
  st.driver = driver ? driver : "";
  SDL_PauseAudioDevice(device, 0);
  return true;
}

}  // namespace

bool AudioOutput::OpenDevice(bool forceDummy) {
  Close();
  auto& st = State();
  if (forceDummy) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  if (TryOpen(st)) {
    Log::Info("audio: " + st.driver + " at " + std::to_string(st.mixer->outputFrequency()) + " Hz");
    return true;
  }
  Log::Warning(std::string("audio: no output device (") + SDL_GetError() + "); sounds play silently");
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  if (TryOpen(st)) return true;
  Log::Error(std::string("audio: even the silent driver failed: ") + SDL_GetError());
  return false;
}

void AudioOutput::OpenOffline(int frequency) {
  Close();
  auto& st = State();
  st.mixer = std::make_shared<AudioMixer>(frequency);
  st.offline = true;
  st.driver = "offline";
}

void AudioOutput::Close() {
  auto& st = State();
  if (st.device != 0) {
    SDL_CloseAudioDevice(st.device);  // waits for the callback to return
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    st.device = 0;
  }
  st = OutputState{};
}

bool AudioOutput::isOpen() {
  return State().mixer != nullptr;
}
bool AudioOutput::isOffline() {
  return State().offline;
}
const std::string& AudioOutput::driverName() {
  return State().driver;
}
std::shared_ptr<AudioMixer> AudioOutput::mixer() {
  return State().mixer;
}

std::vector<float> AudioOutput::RenderOffline(double seconds) {
  auto& st = State();
  if (!st.offline || !st.mixer || !(seconds > 0.0)) return {};
  st.offlineSeconds += seconds;
  const auto target =
      static_cast<std::int64_t>(std::llround(st.offlineSeconds * st.mixer->outputFrequency()));
  const std::int64_t frames = std::max<std::int64_t>(0, target - st.offlineFrames);
  st.offlineFrames += frames;
  std::vector<float> out(static_cast<std::size_t>(frames) * AudioMixer::kOutputChannels);
  // Device-sized blocks, so positions and ends are reported as often as a real device would.
  constexpr std::int64_t kBlock = 256;
  for (std::int64_t done = 0; done < frames; done += kBlock) {
    const auto n = static_cast<int>(std::min(kBlock, frames - done));
    st.mixer->Render(out.data() + done * AudioMixer::kOutputChannels, n);
  }
  st.mixer->CollectGarbage();
  return out;
}

void AudioOutput::SetPaused(bool paused) {
  auto& st = State();
  if (st.device != 0) SDL_PauseAudioDevice(st.device, paused ? 1 : 0);
}

AudioSystem::~AudioSystem() {
  AudioOutput::Close();
}

void AudioSystem::OnEndOfFrame() {
  if (auto mixer = AudioOutput::mixer()) mixer->CollectGarbage();
}

void AudioSystem::OnPause(bool paused) {
  AudioOutput::SetPaused(paused);
}

}  // namespace platform
