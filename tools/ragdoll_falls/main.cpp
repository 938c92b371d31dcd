// Drops the content mannequins from standing, each with a set of pushes, and reports for every fall when
// the last part went to sleep, how far the joints parted, and, for a ragdoll still awake at the end, which
// parts move, how fast, and what they touch. For finding why a lying ragdoll does not come to rest.
//
//   ragdoll_falls [--seconds S] [--model Models/Name]... [--push x,y,z]... [--goal S] [--content DIR]
//                 [--trace] [--watch Part [--watch-from S]]
//
// Without --model the three mannequins of content fall; without --push, eight pushes from none to 5 m/s.
// Each fall runs --seconds (30) in a world of its own; the summary counts the falls asleep within --goal
// (25 s) and the exit status is 1 unless all are.
// --trace prints the awake parts' speeds every half second of the last ten seconds of a fall still awake;
// --watch prints one part's speeds and contacts (+ new, - ended; points, deepest, impulse) at every step
// of the last four seconds (or from S seconds on).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/animation/Animator.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/models/Mannequin.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"

using namespace platform;

namespace {

constexpr float kStep = 0.02f;

// Counts the steps in which its part touches each other collider, over the last stretch of a fall.
class TouchCounter final : public Component {
 public:
  void OnCollisionEnter(const Collision& c) override { Note(c, "+"); }
  void OnCollisionStay(const Collision& c) override {
    if (counting && c.gameObject) ++touches[c.gameObject->name()];
    Note(c, "");
  }
  void OnCollisionExit(const Collision& c) override { Note(c, "-"); }
  bool counting = false;
  bool watched = false;
  std::map<std::string, int> touches;
  std::string step;  // this step's contacts of a watched part

 private:
  void Note(const Collision& c, const char* kind) {
    if (!watched || !c.gameObject) return;
    float deepest = 0.f;
    for (const ContactPoint& p : c.contacts) deepest = std::min(deepest, p.separation);
    char text[160];
    std::snprintf(text, sizeof text, " %s%s:%d(%.1fmm %.3fNs)", kind, c.gameObject->name().c_str(),
                  c.contactCount(), deepest * 1000.f, glm::length(c.impulse));
    step += text;
  }
};

struct Part {
  Rigidbody* body;
  CharacterJoint* joint;                   // null for the root part
  Transform* held;                         // the joint's partner
  glm::vec3 heldLocal;                     // the joint's anchor in the partner's space, as it was standing
  glm::quat restTurn{1.f, 0.f, 0.f, 0.f};  // the part's rotation in the partner's space, standing
  float fastestSpin = 0.f;                 // over the last seconds, rad/s
  float fastestSpeed = 0.f;                // m/s
  TouchCounter* touches;
};

struct Options {
  float seconds = 30.f;
  std::vector<std::string> models;
  std::vector<glm::vec3> pushes;
  bool trace = false;
  std::string watch;       // a part whose every step of the last seconds is printed
  float watchFrom = -1.f;  // seconds; negative: the last four
  float goal = 25.f;       // seconds within which every fall should be asleep
};

// The part's rotation from standing, relative to its joint's partner, in the part's own space.
glm::quat TurnFromStanding(const Part& p) {
  const glm::quat turn =
      glm::inverse(p.restTurn) * glm::inverse(p.held->rotation()) * p.body->transform()->rotation();
  return turn.w < 0.f ? -turn : turn;
}

// The part's turn from standing about its joint's axis (twist) and away from it (swing), degrees; the
// twist is the twist part of a swing-after-twist split, close to the joint's own for small swings.
glm::vec2 JointTurn(const Part& p) {
  if (!p.joint) return glm::vec2(0.f);
  const glm::quat turn = TurnFromStanding(p);
  const glm::vec3 axis = glm::normalize(p.joint->axis());
  const glm::vec3 v(turn.x, turn.y, turn.z);
  const float twist = 2.f * std::atan2(glm::dot(v, axis), turn.w);
  const glm::vec3 along = turn * axis;
  const float swing = std::acos(std::clamp(glm::dot(along, axis), -1.f, 1.f));
  return glm::degrees(glm::vec2(twist, swing));
}

// How far the part is past its joint's limits, degrees (0 within them): the larger of the twist's and
// the swing's excess, the swing measured against the ellipse of the two swing limits in its direction.
float LimitExcess(const Part& p) {
  if (!p.joint) return 0.f;
  const glm::vec2 turn = JointTurn(p);
  const CharacterJoint& j = *p.joint;
  const float low = std::min(j.lowTwistLimit().limit, j.highTwistLimit().limit);
  const float high = std::max(j.lowTwistLimit().limit, j.highTwistLimit().limit);
  const float twistExcess = std::max({0.f, low - turn.x, turn.x - high});
  const glm::vec3 axis = glm::normalize(j.axis());
  glm::vec3 swingAxis = j.swingAxis() - axis * glm::dot(j.swingAxis(), axis);
  if (glm::length(swingAxis) < 1e-4f) return twistExcess;
  swingAxis = glm::normalize(swingAxis);
  const glm::vec3 along = TurnFromStanding(p) * axis;
  glm::vec3 about = glm::cross(axis, along);
  float swingLimit = std::max(j.swing1Limit().limit, j.swing2Limit().limit);
  if (glm::length(about) > 1e-6f) {
    about = glm::normalize(about);
    const float c1 = glm::dot(about, swingAxis) / std::max(j.swing1Limit().limit, 0.1f);
    const float c2 = glm::dot(about, glm::cross(axis, swingAxis)) / std::max(j.swing2Limit().limit, 0.1f);
    swingLimit = 1.f / std::sqrt(c1 * c1 + c2 * c2);
  }
  return std::max(twistExcess, turn.y - swingLimit);
}

float JointGap(const Part& p) {
  if (!p.joint) return 0.f;
  const glm::vec3 anchor = p.body->transform()->TransformPoint(p.joint->anchor());
  return glm::length(p.held->TransformPoint(p.heldLocal) - anchor);
}

struct Result {
  float asleepAt = -1.f;  // seconds; negative while awake
  float widestGap = 0.f;
  std::string widestGapPart;
  float widestGapAt = 0.f;  // seconds
  float worstExcess = 0.f;  // degrees past a limit
  std::string worstExcessPart;
  float worstExcessAt = 0.f;
  float endExcess = 0.f;  // degrees past a limit at the end of the fall
  std::string endExcessPart;
};

// Each fall in a world of its own, so that a fall plays the same alone as in a series.
Result Fall(const std::string& model, const glm::vec3& push, const Options& options) {
  Result result;
  Application app;
  app.SetFixedFrameDelta(kStep);
  app.AddSystem<PhysicsSystem>();
  Time::SetFixedDeltaTime(kStep);
  GameObject* ground = GameObject::Create("Ground");
  ground->transform()->SetPosition({0.f, -0.5f, 0.f});
  ground->AddComponent<BoxCollider>()->SetSize({40.f, 1.f, 40.f});
  auto prefab = Resources::Load<Template>(model);
  if (!prefab) {
    std::fprintf(stderr, "ragdoll_falls: cannot load %s\n", model.c_str());
    return result;
  }
  GameObject* root = prefab->Instantiate();
  if (auto* animator = root->GetComponentInChildren<Animator>()) animator->SetEnabled(false);
  std::vector<Part> parts;
  for (Rigidbody* body : root->GetComponentsInChildren<Rigidbody>()) {
    Part p{};
    p.body = body;
    p.joint = body->gameObject()->GetComponent<CharacterJoint>();
    if (p.joint && p.joint->connectedBody()) {
      p.held = p.joint->connectedBody()->transform();
      p.heldLocal = p.held->InverseTransformPoint(body->transform()->TransformPoint(p.joint->anchor()));
      p.restTurn = glm::inverse(p.held->rotation()) * body->transform()->rotation();
    } else {
      p.joint = nullptr;
    }
    p.touches = body->gameObject()->AddComponent<TouchCounter>();
    p.touches->watched = body->gameObject()->name() == options.watch;
    body->SetIsKinematic(false);
    body->SetVelocity(push);
    parts.push_back(p);
  }
  const int steps = static_cast<int>(options.seconds / kStep);
  const int watchFrom = steps - static_cast<int>(10.f / kStep);
  const int printFrom = options.watchFrom >= 0.f ? static_cast<int>(options.watchFrom / kStep)
                                                 : steps - static_cast<int>(4.f / kStep);
  for (int step = 1; step <= steps; ++step) {
    Application::instance()->Frame();
    for (Part& p : parts) {
      const float gap = JointGap(p);
      if (gap > result.widestGap) {
        result.widestGap = gap;
        result.widestGapPart = p.body->gameObject()->name();
        result.widestGapAt = static_cast<float>(step) * kStep;
      }
      const float excess = LimitExcess(p);
      if (excess > result.worstExcess) {
        result.worstExcess = excess;
        result.worstExcessPart = p.body->gameObject()->name();
        result.worstExcessAt = static_cast<float>(step) * kStep;
      }
      if (step >= watchFrom) {
        p.fastestSpin = std::max(p.fastestSpin, glm::length(p.body->angularVelocity()));
        p.fastestSpeed = std::max(p.fastestSpeed, glm::length(p.body->velocity()));
        p.touches->counting = true;
      }
    }
    for (Part& p : parts) {
      if (p.touches->watched && step >= printFrom) {
        const glm::vec2 turn = JointTurn(p);
        std::printf("    t=%6.2f %s %.3f rad/s %.3f m/s twist %.1f swing %.1f past %.1f gap %.1fmm%s\n",
                    static_cast<float>(step) * kStep, p.body->IsSleeping() ? "zz" : "  ",
                    glm::length(p.body->angularVelocity()), glm::length(p.body->velocity()), turn.x, turn.y,
                    LimitExcess(p), JointGap(p) * 1000.f, p.touches->step.c_str());
      }
      p.touches->step.clear();
    }
    const bool awake = PhysicsSystem::ActiveStats().awakeBodies > 0;
    if (!awake && result.asleepAt < 0.f) result.asleepAt = static_cast<float>(step) * kStep;
    if (awake) result.asleepAt = -1.f;
    if (options.trace && awake && step >= watchFrom && step % 25 == 0) {
      std::printf("    t=%5.2f", static_cast<float>(step) * kStep);
      for (const Part& p : parts) {
        if (p.body->IsSleeping()) continue;
        std::printf(" %s(%.2f m/s %.2f rad/s)", p.body->gameObject()->name().c_str(),
                    glm::length(p.body->velocity()), glm::length(p.body->angularVelocity()));
      }
      std::printf("\n");
    }
  }
  for (const Part& p : parts) {
    const float excess = LimitExcess(p);
    if (excess > result.endExcess) {
      result.endExcess = excess;
      result.endExcessPart = p.body->gameObject()->name();
    }
  }
  if (result.asleepAt < 0.f) {
    for (const Part& p : parts) {
      if (p.fastestSpin < 0.2f && p.fastestSpeed < 0.05f) continue;
      std::printf("    %-14s up to %.2f m/s %.2f rad/s, at y %.3f; touching",
                  p.body->gameObject()->name().c_str(), p.fastestSpeed, p.fastestSpin, p.body->position().y);
      for (const auto& [other, count] : p.touches->touches) std::printf(" %s x%d", other.c_str(), count);
      std::printf("\n");
    }
  }
  return result;
}

glm::vec3 ParsePush(const char* text) {
  glm::vec3 v(0.f);
  if (std::sscanf(text, "%f,%f,%f", &v.x, &v.y, &v.z) != 3 || !std::isfinite(v.x + v.y + v.z)) {
    std::fprintf(stderr, "ragdoll_falls: --push wants x,y,z in m/s, not '%s'\n", text);
    std::exit(2);
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string content = SLOWSTRIKE_CONTENT_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--seconds" && hasValue) {
      options.seconds = std::strtof(argv[++i], nullptr);
      if (!(options.seconds > 10.f)) {
        std::fprintf(stderr, "ragdoll_falls: --seconds wants more than 10\n");
        return 2;
      }
    } else if (arg == "--model" && hasValue) {
      options.models.emplace_back(argv[++i]);
    } else if (arg == "--push" && hasValue) {
      options.pushes.push_back(ParsePush(argv[++i]));
    } else if (arg == "--goal" && hasValue) {
      options.goal = std::strtof(argv[++i], nullptr);
    } else if (arg == "--content" && hasValue) {
      content = argv[++i];
    } else if (arg == "--watch" && hasValue) {
      options.watch = argv[++i];
    } else if (arg == "--watch-from" && hasValue) {
      options.watchFrom = std::strtof(argv[++i], nullptr);
    } else if (arg == "--trace") {
      options.trace = true;
    } else {
      std::fprintf(stderr,
                   "usage: ragdoll_falls [--seconds S] [--model Models/Name]... [--push x,y,z]... "
                   "[--goal S] [--content DIR] [--trace] [--watch Part] [--watch-from S]\n");
      return 2;
    }
  }
  if (options.models.empty())
    options.models = {"Models/EnemyMannequin", "Models/EnemyWhiteMannequin", "Models/FighterMannequin"};
  if (options.pushes.empty()) {
    // Mannequins face +z: backwards is -z, sideways x.
    options.pushes = {{0, 0, 0},  {0, 0, -1}, {0, 0, 1}, {1, 0, 0},
                      {-2, 0, 0}, {0, 0, -3}, {0, 0, 5}, {-5, 0, 0}};
  }

  Log::SetEchoToStderr(false);
  Resources::SetContentRoot(content);
  RegisterPhysicsTypes();
  RegisterAnimationTypes();
  RegisterMannequin();

  int asleep = 0, inTime = 0, falls = 0;
  float slowest = 0.f, widest = 0.f, worstEnd = 0.f;
  for (const std::string& model : options.models) {
    for (const glm::vec3& push : options.pushes) {
      std::printf("%s pushed (%.1f, %.1f, %.1f):\n", model.c_str(), push.x, push.y, push.z);
      const Result r = Fall(model, push, options);
      ++falls;
      if (r.asleepAt >= 0.f) {
        ++asleep;
        if (r.asleepAt <= options.goal) ++inTime;
        slowest = std::max(slowest, r.asleepAt);
        std::printf("  asleep at %.2f s", r.asleepAt);
      } else {
        std::printf("  AWAKE after %.0f s", options.seconds);
      }
      std::printf(
          ", joints parted up to %.1f mm (%s at %.2f s), past a limit by up to %.0f deg (%s at %.2f s), at "
          "the end by %.0f deg (%s)\n",
          r.widestGap * 1000.f, r.widestGapPart.c_str(), r.widestGapAt, r.worstExcess,
          r.worstExcessPart.c_str(), r.worstExcessAt, r.endExcess, r.endExcessPart.c_str());
      widest = std::max(widest, r.widestGap);
      worstEnd = std::max(worstEnd, r.endExcess);
      std::fflush(stdout);
    }
  }
  std::printf(
      "%d of %d falls asleep within %.0f s, %d at the end, the slowest at %.2f s; joints parted up to "
      "%.1f mm; at the end past a limit by up to %.0f deg\n",
      inTime, falls, options.goal, asleep, slowest, widest * 1000.f, worstEnd);
  return inTime == falls ? 0 : 1;
}
