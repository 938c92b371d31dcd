#include <cstdlib>
#include <string>
#include <string_view>

#include "app/modules/Modules.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "sound/SoundManager.h"

namespace {

// --play-sound NAME plays one sound once at start-up through the sound manager, so the whole path (content,
// asynchronous load, channel, mixer, device) can be heard before any level plays it.
class SoundCheck final : public platform::EngineSystem {
 public:
  explicit SoundCheck(std::string name) : _name(std::move(name)) {}
  void OnFrameStart() override {
    if (_done) return;
    _done = true;
    auto* manager = Vorlan::SoundManager::Instance();
    if (!manager) {
      // The scene brings no sound manager yet: make one on the game's sound folder.
      auto* object = platform::GameObject::Create("SoundManager");
      object->SetActive(false);
      manager = object->AddComponent<Vorlan::SoundManager>();
      manager->assetRootPath = "Sounds";
      object->SetActive(true);
    }
    platform::Log::Info("sound check: " + _name);
    manager->PlaySe(_name, 0.f, false, true, 1.f, 0.f);
  }

 private:
  std::string _name;
  bool _done = false;
};

// Headless runs stay silent on SDL's dummy driver, unless the caller chose a silent one itself (disk).
bool WantsDummyDriver(const AppOptions& options) {
  if (!options.headless) return false;
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  return !(driver && (std::string_view(driver) == "disk" || std::string_view(driver) == "dummy"));
}

}  // namespace

void InstallAudio(platform::Application& app, const AppOptions& options) {
  platform::RegisterAudioLoaders();
  platform::RegisterAudioComponents();
  platform::AudioOutput::OpenDevice(WantsDummyDriver(options));
  app.AddSystem<platform::AudioSystem>();
  if (!options.playSound.empty()) app.AddSystem<SoundCheck>(options.playSound);
}
