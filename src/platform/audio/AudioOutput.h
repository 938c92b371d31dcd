#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Application.h"

namespace platform {

class AudioMixer;

// The one audio output of the process: the SDL device with its mixer, or an offline mixer that renders
// only when asked (tests). Main thread only.
class AudioOutput {
 public:
  static constexpr int kDefaultFrequency = 48000;

  // Opens the system's default output device (SDL_AUDIODRIVER picks the driver; `forceDummy` insists on
  // SDL's dummy driver, as headless runs do). Without a usable device it falls back to the dummy driver so
  // that sounds still start and end in real time; false only when even that fails.
  static bool OpenDevice(bool forceDummy = false);
  // A mixer without a device: time moves only through RenderOffline.
  static void OpenOffline(int frequency = kDefaultFrequency);
  static void Close();

  static bool isOpen();
  static bool isOffline();
  // The SDL driver in use ("pulseaudio", "dummy", "disk", ...), or "offline", or empty when closed.
  static const std::string& driverName();
  static std::shared_ptr<AudioMixer> mixer();

  // Offline only: mixes the next `seconds` of output and returns it as interleaved stereo. Fractions of a
  // frame carry over, so many short calls add up to the same number of frames as one long one.
  static std::vector<float> RenderOffline(double seconds);

  static void SetPaused(bool paused);
};

// Takes part in the frame: frees clips the mixer is done with, follows the application's pause, and closes
// the output when the application ends.
class AudioSystem final : public EngineSystem {
 public:
  ~AudioSystem() override;
  SystemOrder order() const override { return SystemOrder::Audio; }
  void OnEndOfFrame() override;
  void OnPause(bool paused) override;
};

}  // namespace platform
