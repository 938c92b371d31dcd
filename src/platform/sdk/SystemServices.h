#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The device's vibrator.
class HapticsDevice {
 public:
  virtual ~HapticsDevice() = default;
  virtual bool HasVibrator() = 0;
  virtual void Vibrate(std::int64_t milliseconds) = 0;
};

// On the desktop the vibrator is a connected game controller's rumble; without one there is none.
class ControllerRumble final : public HapticsDevice {
 public:
  ControllerRumble();
  ~ControllerRumble() override;
  ControllerRumble(const ControllerRumble&) = delete;
  ControllerRumble& operator=(const ControllerRumble&) = delete;

  bool HasVibrator() override;
  void Vibrate(std::int64_t milliseconds) override;

 private:
  void* Controller();  // the first controller that can rumble, opened on demand; null when there is none
  bool _subsystem = false;
  void* _controller = nullptr;
};

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Reachability {
 public:
  virtual ~Reachability() = default;
  virtual NetworkReachability internetReachability() = 0;
};

// Reachable when some interface other than the loopback is up and running, unless told to be offline.
class InterfaceReachability final : public Reachability {
 public:
  explicit InterfaceReachability(bool offline) : _offline(offline) {}
  NetworkReachability internetReachability() override;

 private:
  bool _offline;
};

// Opens a web address in the system browser.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // False when the address is refused or the opener cannot be started.
  virtual bool OpenUrl(std::string_view url) = 0;

  // Only absolute http and https addresses with a host, without spaces or control characters.
  static bool IsOpenable(std::string_view url);
};

// Starts the system's opener program directly (no shell) with the address as its one argument.
class SystemUrlOpener final : public UrlOpener {
 public:
  explicit SystemUrlOpener(std::string program) : _program(std::move(program)) {}
  bool OpenUrl(std::string_view url) override;

 private:
  std::string _program;
};

}  // namespace platform
