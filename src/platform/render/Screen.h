#pragma once

#include <cstdint>

namespace platform {

// The phone screen the game runs on, emulated on the desktop (--screen WxH@DPI, default 1080x2340@400).
// `width()` and `height()` are the size of the render target in pixels: the device size at start, and what
// SetResolution sets afterwards. Screen points (pointer positions, UI element positions, the results of
// Camera::WorldToScreenPoint) are pixels of this target with the origin at the bottom left. `dpi()` stays
// the device's physical density whatever the resolution.
class Screen {
 public:
  static std::int32_t width() { return s.width; }
  static std::int32_t height() { return s.height; }
  static float dpi() { return s.dpi; }
  static bool fullScreen() { return s.fullScreen; }
  // Sizes below 1 or above 16384 pixels are refused with a logged error.
  static void SetResolution(std::int32_t width, std::int32_t height, bool fullScreen);

  // The emulated device: its physical pixels and density. Setting it also resets the resolution to it.
  static std::int32_t deviceWidth() { return s.deviceWidth; }
  static std::int32_t deviceHeight() { return s.deviceHeight; }
  static void SetDevice(std::int32_t width, std::int32_t height, float dpi);

  // Bumped at every change of size, so the renderer knows when to remake its targets.
  static std::uint64_t version() { return s.version; }
  // Back to the default device (tests).
  static void Reset();

 private:
  struct State {
    std::int32_t width = 1080;
    std::int32_t height = 2340;
    std::int32_t deviceWidth = 1080;
    std::int32_t deviceHeight = 2340;
    float dpi = 400.f;
    bool fullScreen = true;
    std::uint64_t version = 1;
  };
  static State s;
};

}  // namespace platform
