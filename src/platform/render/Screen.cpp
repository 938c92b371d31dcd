/*
 * Keeps the screen's size and mode in one static state and raises a version when the size is set
 * anew. EnsureTargets compares that version to know when to rebuild.
 */
#include "platform/render/Screen.h"

#include <string>

#include "platform/core/Log.h"

namespace platform {

Screen::State Screen::s;

namespace {
bool ValidSize(std::int32_t w, std::int32_t h) {
  return w >= 1 && h >= 1 && w <= 16384 && h <= 16384;
}
}  // namespace

void Screen::SetResolution(std::int32_t width, std::int32_t height, bool fullScreen) {
  if (!ValidSize(width, height)) {
    Log::Error("Screen.SetResolution: " + std::to_string(width) + "x" + std::to_string(height) +
               " is not a usable size");
    return;
  }
  // Stored before the early return, so a mode switch at the same size takes effect without raising
  // the version.
  s.fullScreen = fullScreen;
  if (width == s.width && height == s.height) return;
  s.width = width;
  s.height = height;
  ++s.version;
}

void Screen::SetDevice(std::int32_t width, std::int32_t height, float dpi) {
  // Written as a negation so that a NaN dpi is refused too.
  if (!ValidSize(width, height) || !(dpi > 0.f)) {
    Log::Error("Screen.SetDevice: " + std::to_string(width) + "x" + std::to_string(height) + "@" +
               std::to_string(dpi) + " is not a usable screen");
    return;
  }
  s.deviceWidth = width;
  s.deviceHeight = height;
  s.dpi = dpi;
  s.width = width;
  s.height = height;
  ++s.version;
}

void Screen::Reset() {
  // The version keeps counting through a reset (7 becomes 8, not 0), so a remembered one cannot
  // match by chance.
  const std::uint64_t version = s.version + 1;
  s = State{};
  s.version = version;
}

}  // namespace platform
