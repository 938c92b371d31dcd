/*
 * Connects the game to three services of the system it runs on: rumble on a game controller
 * through SDL, a network check based on the machine's interfaces, and opening web addresses. The
 * controller is looked for on use and kept while it stays attached. Addresses must pass IsOpenable
 * before they reach a browser tab or a separate opener process.
 */
#include "platform/sdk/SystemServices.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/core/Log.h"

// POSIX leaves this declaration to the program; it passes our environment on to the spawned
// opener.
extern char** environ;

namespace platform {

ControllerRumble::ControllerRumble() {
  _subsystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!_subsystem) Log::Warning(std::string("vibrator: no game controller support: ") + SDL_GetError());
}

// The controller must be closed before its subsystem goes, and the subsystem is released only if
// this object managed to start it.
ControllerRumble::~ControllerRumble() {
  if (_controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(_controller));
  if (_subsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Returns the cached controller while it is attached; otherwise closes it and opens the first one
// that can rumble. This lets a controller be plugged in or swapped during play.
void* ControllerRumble::Controller() {
  if (!_subsystem) return nullptr;
  auto* current = static_cast<SDL_GameController*>(_controller);
  if (current && SDL_GameControllerGetAttached(current)) return current;
  if (current) SDL_GameControllerClose(current);
  _controller = nullptr;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    SDL_GameController* candidate = SDL_GameControllerOpen(i);
    if (!candidate) continue;
    if (SDL_GameControllerHasRumble(candidate)) {
      _controller = candidate;
      return candidate;
    }
    // Opened only to ask about rumble, so it is closed again before the next is tried.
    SDL_GameControllerClose(candidate);
  }
  return nullptr;
}

bool ControllerRumble::HasVibrator() {
  return Controller() != nullptr;
}

void ControllerRumble::Vibrate(std::int64_t milliseconds) {
  auto* controller = static_cast<SDL_GameController*>(Controller());
  if (!controller || milliseconds <= 0) return;
  // Limited before the cast, since a large 64-bit value would wrap in 32 bits: 90000 becomes
  // 60000.
  const auto duration = static_cast<Uint32>(milliseconds > 60000 ? 60000 : milliseconds);
  SDL_GameControllerRumble(controller, 0x6000, 0xFFFF, duration);
}

NetworkReachability InterfaceReachability::internetReachability() {
  if (_offline) return NetworkReachability::NotReachable;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool up = false;
  for (ifaddrs* it = list; it && !up; it = it->ifa_next) {
    const unsigned flags = it->ifa_flags;
    // An entry may have no address. Loopback is left out because it is up even on a machine
    // without a network.
    up = it->ifa_addr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

bool UrlOpener::IsOpenable(std::string_view url) {
  auto startsWithIgnoringCase = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      const char c = url[i] >= 'A' && url[i] <= 'Z' ? static_cast<char>(url[i] - 'A' + 'a') : url[i];
      if (c != prefix[i]) return false;
    }
    return true;
  };
  std::size_t hostStart = 0;
  if (startsWithIgnoringCase("https://")) {
    hostStart = 8;
  } else if (startsWithIgnoringCase("http://")) {
    hostStart = 7;
  } else {
    return false;
  }
  if (url.size() <= hostStart || url[hostStart] == '/') return false;
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    // Refuses spaces, control characters and DEL. The unsigned cast keeps bytes from 0x80 up from
    // counting as negative, so they pass.
    if (u <= 0x20 || u == 0x7f) return false;
  }
  return true;
}

#if defined(__EMSCRIPTEN__)
EM_JS(void, OpenInNewTab, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });
#endif

// True means that the opening was started, not that a page was displayed.
bool SystemUrlOpener::OpenUrl(std::string_view url) {
  if (!IsOpenable(url)) {
    Log::Warning("url opener: refused an address that is not plain http or https");
    return false;
  }
#if defined(__EMSCRIPTEN__)
  // The page opens the address in a new tab; the browser owns what follows.
  const std::string address(url);
  // The string copy supplies the terminating zero that a string_view does not guarantee.
  OpenInNewTab(address.c_str());
  return true;
#else
  std::string program = _program;
  std::string argument(url);
  // The argument list needs writable, zero-terminated strings and a closing null. The address is
  // one argument of its own, so no shell interprets it.
  std::vector<char*> argv{program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int status = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (status != 0) {
    Log::Warning("url opener: cannot start " + program);
    return false;
  }
  // Reap the opener when it ends so that no zombie is left behind.
  std::thread([pid] {
    int ignored = 0;
    // Blocks until the opener exits, hence the separate thread; pid is captured by value because
    // OpenUrl may have returned by then.
    waitpid(pid, &ignored, 0);
  }).detach();
  return true;
#endif
}

}  // namespace platform
