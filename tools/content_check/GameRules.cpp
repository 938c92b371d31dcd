#include "GameRules.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "core/Enums.h"
#include "input/DfButton.h"
#include "level/Enemy.h"
#include "level/EnemyAttackTrail.h"
#include "level/Level.h"
#include "level/Player.h"
#include "level/PlayerIkTransform.h"
#include "platform/animation/Animator.h"
#include "platform/animation/HumanBodyBones.h"
#include "platform/core/GameObject.h"
#include "platform/ik/FullBodyBipedIK.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/timeline/PlayableDirector.h"
#include "platform/timeline/TimelineAsset.h"

namespace {

using platform::GameObject;
using platform::HumanBodyBones;
using platform::Transform;

// The timeline entry points of the level that start an IK moment.
constexpr std::array<std::string_view, 6> kIkEntryPoints = {"SetIk",        "SetBody",    "SetLeftHand",
                                                            "SetRightHand", "SetLeftLeg", "SetRightLeg"};

constexpr std::array<std::pair<PlayerIkType, const char*>, 5> kEffectorTargets = {{
    {PlayerIkType::Body, "Body"},
    {PlayerIkType::LeftHand, "LeftHand"},
    {PlayerIkType::RightHand, "RightHand"},
    {PlayerIkType::LeftLeg, "LeftLeg"},
    {PlayerIkType::RightLeg, "RightLeg"},
}};

// The bones whose bodies become the limb colliders and the ragdoll's core.
constexpr std::array<HumanBodyBones, 6> kFighterBodyBones = {
    HumanBodyBones::Head,      HumanBodyBones::Hips,     HumanBodyBones::LeftHand,
    HumanBodyBones::RightHand, HumanBodyBones::LeftFoot, HumanBodyBones::RightFoot};

bool IsIkEntryPoint(std::string_view name) {
  return std::find(kIkEntryPoints.begin(), kIkEntryPoints.end(), name) != kIkEntryPoints.end();
}

// The object's path from the template root, for messages.
std::string PathOf(const GameObject& object, const GameObject& root) {
  std::string path;
  for (const Transform* t = object.transform(); t; t = t->parent()) {
    const std::string& name = t->gameObject()->name();
    path = path.empty() ? name : name + "/" + path;
    if (t->gameObject() == &root) break;
  }
  return path;
}

// Active as far as the template goes: the template is checked under an inactive parent, where nothing is
// active in the hierarchy, but the game searches active objects only.
bool ActiveWithin(const GameObject& object, const GameObject& root) {
  for (const Transform* t = object.transform(); t; t = t->parent()) {
    if (!t->gameObject()->activeSelf()) return false;
    if (t->gameObject() == &root) return true;
  }
  return true;
}

template <class T>
std::vector<T*> ActiveComponents(const GameObject& below, const GameObject& root) {
  std::vector<T*> found = below.GetComponentsInChildren<T>(true);
  std::erase_if(found, [&](const T* c) { return !ActiveWithin(*c->gameObject(), root); });
  return found;
}

class Checker {
 public:
  Checker(GameObject& root, std::string file) : _root(root), _file(std::move(file)) {}

  std::vector<std::string> Run() {
    if (auto* level = _root.GetComponent<Level>()) CheckLevel(*level);
    for (Player* player : ActiveComponents<Player>(_root, _root)) CheckFighter(*player);
    for (Enemy* enemy : ActiveComponents<Enemy>(_root, _root)) CheckEnemy(*enemy);
    return std::move(_problems);
  }

 private:
  void Report(const GameObject& object, const std::string& what) {
    _problems.push_back(_file + ": " + PathOf(object, _root) + ": " + what);
  }

  // Every marker of the timeline counts as an IK moment when the level collects its IK times, and each IK
  // moment aims at the next enemy still standing.
  void CheckLevel(Level& level) {
    auto* director = level.gameObject()->GetComponent<platform::PlayableDirector>();
    const platform::TimelineAsset* timeline = director ? director->playableAsset().get() : nullptr;
    if (!timeline) return;
    int ikMarkers = 0;
    double lastIk = -1.0;
    double lastClear = -1.0;
    for (const auto& ref : timeline->markersByTime()) {
      const std::string& entryPoint = timeline->marker(ref).entryPoint;
      if (entryPoint == "SetClearLevel") lastClear = ref.time;
      if (!IsIkEntryPoint(entryPoint)) continue;
      ++ikMarkers;
      lastIk = ref.time;
    }
    if (lastClear < 0.0 || lastClear < lastIk)
      Report(*level.gameObject(),
             "the timeline has no SetClearLevel marker after its last IK marker; the level "
             "can never be won");
    const auto enemies = ActiveComponents<Enemy>(_root, _root).size();
    if (static_cast<std::size_t>(ikMarkers) > enemies) {
      Report(*level.gameObject(), "the timeline has " + std::to_string(ikMarkers) +
                                      " IK markers but the level has " + std::to_string(enemies) +
                                      (enemies == 1 ? " enemy" : " enemies") +
                                      "; an IK moment after the last kill has nothing to aim at");
    }
    // An IK moment snaps the timeline onto the next collected marker time, so another marker before an IK
    // marker would send that moment to the wrong time.
    for (const auto& ref : timeline->markersByTime()) {
      const auto& marker = timeline->marker(ref);
      if (ref.time >= lastIk) break;
      if (!IsIkEntryPoint(marker.entryPoint)) {
        Report(*level.gameObject(),
               "the timeline's marker \"" + marker.entryPoint +
                   "\" fires before an IK marker; "
                   "every marker counts as an IK time, so the IK moments would snap to the "
                   "wrong times (call other entry points from a Control clip)");
      }
    }
    CheckIkReceivers(*director, *timeline);
    CheckControlClips(*director, *timeline);
  }

  // The object that a track's entry points are called on: its bound object, or the director's own.
  static GameObject* Receiver(const platform::PlayableDirector& director,
                              const platform::TimelineAsset& timeline, std::int32_t track) {
    const std::string& name = timeline.tracks()[static_cast<std::size_t>(track)]->name();
    GameObject* bound = director.GetGenericBinding(name);
    return bound ? bound : director.gameObject();
  }

  // An IK marker is an IK time only if it starts an IK moment too: it must reach the level.
  void CheckIkReceivers(const platform::PlayableDirector& director, const platform::TimelineAsset& timeline) {
    for (const auto& ref : timeline.markersByTime()) {
      const std::string& entryPoint = timeline.marker(ref).entryPoint;
      if (!IsIkEntryPoint(entryPoint)) continue;
      GameObject* receiver = Receiver(director, timeline, ref.track);
      if (receiver->GetComponent<Level>()) continue;
      Report(*receiver, "the timeline's IK marker \"" + entryPoint + "\" at " + Seconds(ref.time) +
                            " s is bound here, where there is no Level; its IK moment never starts");
    }
  }

  // Control clips are no IK times, so they must not start IK moments; and an enemy's attack trail has
  // sensors only once a control clip has called its StartLevel.
  void CheckControlClips(const platform::PlayableDirector& director,
                         const platform::TimelineAsset& timeline) {
    std::vector<const GameObject*> setUp;
    for (const auto& ref : timeline.controlClips()) {
      const std::string& entryPoint = timeline.controlClip(ref).entryPoint;
      GameObject* receiver = Receiver(director, timeline, ref.track);
      if (IsIkEntryPoint(entryPoint)) {
        Report(*receiver, "the timeline's control clip at " + Seconds(ref.time) + " s calls \"" + entryPoint +
                              "\"; only a marker may start an IK moment, since the IK times are the "
                              "markers' times");
      }
      if (entryPoint == "StartLevel" && receiver->GetComponent<EnemyAttackTrail>()) setUp.push_back(receiver);
    }
    for (const EnemyAttackTrail* trail : ActiveComponents<EnemyAttackTrail>(_root, _root)) {
      if (std::find(setUp.begin(), setUp.end(), trail->gameObject()) != setUp.end()) continue;
      Report(*trail->gameObject(),
             "no control clip of the level's timeline calls StartLevel on this attack trail, so it never "
             "gets its sensors");
    }
  }

  static std::string Seconds(double time) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", time);
    return text;
  }

  void CheckFighter(Player& player) {
    GameObject& fighter = *player.gameObject();
    platform::Animator* humanoid = player.humanoid();
    if (!humanoid) {
      Report(fighter, "the fighter has no humanoid animator in _humanoid");
    } else if (!humanoid->isHuman()) {
      Report(*humanoid->gameObject(), "the fighter's animator has no complete humanoid skeleton below it");
    } else {
      for (HumanBodyBones bone : kFighterBodyBones) {
        Transform* t = humanoid->GetBoneTransform(bone);
        if (t && !t->gameObject()->GetComponent<platform::Rigidbody>())
          Report(*t->gameObject(), "the fighter's " + std::string(platform::HumanBoneName(bone)) +
                                       " bone has no Rigidbody (it carries a limb collider and the ragdoll)");
      }
    }
    if (ActiveComponents<platform::FullBodyBipedIK>(fighter, _root).empty())
      Report(fighter, "the fighter has no active FullBodyBipedIK");
    const auto targets = fighter.GetComponentsInChildren<PlayerIkTransform>(true);
    for (auto [type, name] : kEffectorTargets) {
      const bool found =
          std::any_of(targets.begin(), targets.end(),
                      [type = type](const PlayerIkTransform* t) { return t->ikType() == type; });
      if (!found) Report(fighter, std::string("the fighter has no PlayerIkTransform of type ") + name);
    }
    for (const PlayerIkTransform* target : targets) {
      if (!target->gameObject()->GetComponent<platform::Rigidbody>())
        Report(*target->gameObject(), "the effector target has no Rigidbody");
    }
    const auto buttons = ActiveComponents<DfButton>(fighter, _root);
    if (std::none_of(buttons.begin(), buttons.end(), [](const DfButton* b) { return b->enabled(); }))
      Report(fighter, "the fighter has no active DfButton (the press area of the handles)");
  }

  // The fighter's contacts find an enemy by the bodies tagged "Enemy" at level start: every body below the
  // animator that is not an attacking part or a shield.
  void CheckEnemy(Enemy& enemy) {
    platform::Animator* animator = enemy.animator();
    if (!animator) {
      Report(*enemy.gameObject(), "the enemy has no animator in _animation");
      return;
    }
    for (auto* body : ActiveComponents<platform::Rigidbody>(*animator->gameObject(), _root)) {
      const std::string& tag = body->gameObject()->tag();
      if (tag == "EnemyAttack" || tag == "EnemyShield") continue;
      if (!ActiveComponents<platform::Collider>(*body->gameObject(), _root).empty()) return;
    }
    Report(
        *enemy.gameObject(),
        "the enemy has no body for the fighter to hit (a Rigidbody with a collider below its animator that "
        "is not tagged \"EnemyAttack\" or \"EnemyShield\")");
  }

  GameObject& _root;
  std::string _file;
  std::vector<std::string> _problems;
};

}  // namespace

std::vector<std::string> CheckGameRules(GameObject& root, const std::string& file) {
  return Checker(root, file).Run();
}
