#pragma once

#include <string>

namespace platform {
class Application;
}

// --autoplay=win|idle|block: a bot that plays like a person holding the phone. It looks only at what is on
// the screen (the fighter's handles, the weak-point marker, the enemy's shield, the replay screen's next
// button) and acts only through injected touches, so every run exercises the real input path.
//   win:   drags the handle nearest to the weak point onto it and holds until the strike; taps next once
//          the replay has shown the kills
//   idle:  never touches the play zone, so the enemy's attack lands
//   block: first drives a limb into the target's shield, when it has one, then plays as win
// With `tapNext` false the bot watches the replay for as long as it runs (an export ends the run itself).
void InstallAutoplay(platform::Application& app, const std::string& mode, bool tapNext = true);
