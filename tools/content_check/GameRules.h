#pragma once

#include <string>
#include <vector>

namespace platform {
class GameObject;
}

// What the game needs of its content beyond loading: a level starts no more IK moments than it has
// enemies to aim them at and can be won after the last one, its fighter has every part the fight drives,
// and every enemy has a body that the fighter's contacts can find. Set-up trusts all of this, so a mistake
// here shows only in play.
//
// `root` is an instantiated template (hooks need not have run); each problem names `file` and the object.
std::vector<std::string> CheckGameRules(platform::GameObject& root, const std::string& file);
