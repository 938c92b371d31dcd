#include "app/Autoplay.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "app/ScreenView.h"
#include "input/DfButton.h"
#include "level/Enemy.h"
#include "level/EnemyWeakPointUi.h"
#include "level/Level.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/render/Screen.h"
#include "platform/ui/RectTransform.h"

namespace {

using platform::GameObject;
using platform::Transform;

// A handle shown this many frames has been placed on its limb (a person needs longer than that to react).
constexpr int kSettleFrames = 3;
// The drag onto the aim, then a slow push past it by a fraction of the drag (more in later rounds of
// retries), then a still hold.
constexpr int kDragFrames = 15;
constexpr int kPushFrames = 30;
constexpr float kPushBeyond = 0.4f;
constexpr int kHoldFrames = 20;
// A block pulls the limb back to its animation over 0.4 s; a press before that is undone by it.
constexpr int kAfterBlockFrames = 30;
// A press that has not hidden the other handles after this many frames did not reach the press area.
constexpr int kPressTimeoutFrames = 5;
// A drag passing closer than this share of the screen width to the shield's centre runs into it.
constexpr float kShieldReach = 0.12f;
// The replay: how long to watch the last kill, and how long at most to wait for the kills.
constexpr double kWatchKillSeconds = 1.0;
constexpr double kReplayPatienceSeconds = 15.0;

enum class Mode { Win, Idle, Block };

std::string Point(glm::vec2 p) {
  char text[48];
  std::snprintf(text, sizeof text, "(%.0f, %.0f)", static_cast<double>(p.x), static_cast<double>(p.y));
  return text;
}

// The frame number lets a run be looked at again frame by frame (--screenshot-frame).
void Say(const std::string& what) {
  platform::Log::Info("autoplay: " + what + " (frame " + std::to_string(platform::Time::frameCount()) + ")");
}

float DistanceToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float length2 = glm::dot(ab, ab);
  const float t = length2 > 0.f ? glm::clamp(glm::dot(p - a, ab) / length2, 0.f, 1.f) : 0.f;
  return glm::distance(p, a + ab * t);
}

// One finger on the glass. Each call queues the touch that the next frame's input delivers.
class Finger {
 public:
  static constexpr std::int32_t kId = 3;
  void Press(glm::vec2 at) {
    _at = at;
    _down = true;
    platform::Input::InjectTouch(platform::TouchPhase::Began, kId, at);
  }
  void MoveTo(glm::vec2 at) {
    if (!_down) return;
    _at = at;
    platform::Input::InjectTouch(platform::TouchPhase::Moved, kId, at);
  }
  void Release() {
    if (!_down) return;
    _down = false;
    platform::Input::InjectTouch(platform::TouchPhase::Ended, kId, _at);
  }

 private:
  glm::vec2 _at{0.f};
  bool _down = false;
};

class Autoplay final : public platform::EngineSystem {
 public:
  Autoplay(Mode mode, bool tapNext) : _mode(mode), _tapNext(tapNext) {}

  // Looks at the finished frame, then moves the finger for the next one.
  void OnEndOfFrame() override {
    ScreenView& view = _view;
    view.Gather();
    if (view.level != _level.get()) StartAttempt(view.level);
    ReportScreens(view);
    if (_tapping) {
      _finger.Release();
      _tapping = false;
      return;
    }
    if (view.nextButton) {
      WatchReplay(view);
    } else if (_mode != Mode::Idle) {
      Fight(view);
    }
  }

 private:
  enum class Phase { Wait, Drag };

  ScreenView _view;  // kept from frame to frame, so that looking allocates nothing

  void StartAttempt(Level* level) {
    _finger.Release();
    _level = level;
    if (level) Say(std::to_string(level->GetComponentsInChildren<Enemy>().size()) + " enemies to beat");
    _phase = Phase::Wait;
    _shownFrames = 0;
    _attempt = 0;
    _shieldDone = false;
    _kills = 0;
    _replayStart.reset();
    _replayDone = false;
  }

  void Fight(const ScreenView& view) {
    if (_phase == Phase::Wait) {
      _shownFrames = view.handles.empty() ? 0 : _shownFrames + 1;
      if (_shownFrames >= _settleFrames) Press(view);
      return;
    }
    ++_step;
    if (view.handles.empty()) {
      // Every handle hidden while one is held: the strike was accepted (or the enemy's blow landed).
      _finger.Release();
      if (!_aimingAtShield) ++_kills;
      Say(_aimingAtShield ? "the handles went away during the shield drag" : "struck");
      NextMoment();
      return;
    }
    if (view.handles.size() == 1) _pressTaken = true;
    if (view.handles.size() > 1 && (_pressTaken || _step > kPressTimeoutFrames)) {
      // The game let go of the handle (a block), or the press never took hold.
      _finger.Release();
      Say(_pressTaken ? "the handle was let go (blocked)" : "the press did not take hold");
      if (_pressTaken && _aimingAtShield) {
        _shieldDone = true;
      } else {
        ++_attempt;  // that limb's way is blocked, or the press missed: take another one
      }
      Retry(_pressTaken ? kAfterBlockFrames : kSettleFrames);
      return;
    }
    if (_step <= kDragFrames) {
      _finger.MoveTo(_from + (_aim - _from) * (static_cast<float>(_step) / kDragFrames));
    } else if (_step <= kDragFrames + kPushFrames) {
      const float push = static_cast<float>(_step - kDragFrames) / kPushFrames;
      _finger.MoveTo(_aim + (_pushTo - _aim) * push);
    } else if (_step > kDragFrames + kPushFrames + kHoldFrames) {
      _finger.Release();
      Say("no contact; trying again");
      if (_aimingAtShield) _shieldDone = true;  // could not reach the shield: go for the weak point
      ++_attempt;
      Retry(kSettleFrames);
    }
  }

  void Press(const ScreenView& view) {
    std::optional<glm::vec2> aim;
    _aimingAtShield = false;
    if (_mode == Mode::Block && !_shieldDone && view.marker) {
      aim = ShieldOf(*view.marker);
      _aimingAtShield = aim.has_value();
      if (!aim) _shieldDone = true;
    }
    if (!aim && view.marker) aim = ScreenPoint(*view.marker->transform());
    if (!aim) {
      if (!_saidNoAim) Say("handles are shown but no weak point; waiting");
      _saidNoAim = true;
      return;
    }
    _saidNoAim = false;

    // The handle nearest to the aim, except that a drag across the shield comes last when going for the
    // weak point; each retry takes the next handle, and once all have been tried the drags go further.
    const std::optional<glm::vec2> shield = _aimingAtShield ? std::nullopt : ShieldOf(*view.marker);
    const float shieldRadius = kShieldReach * static_cast<float>(platform::Screen::width());
    auto rank = [&](glm::vec2 handle) {
      const bool crossesShield = shield && DistanceToSegment(*shield, handle, *aim) < shieldRadius;
      return std::pair(crossesShield, glm::distance(handle, *aim));
    };
    std::vector<glm::vec2> handles = view.handles;
    std::sort(handles.begin(), handles.end(), [&](glm::vec2 a, glm::vec2 b) { return rank(a) < rank(b); });
    const auto round = static_cast<std::size_t>(_attempt);
    _from = handles[round % handles.size()];
    _aim = *aim;
    // A shield guards the body behind it: push on towards the weak point, through the shield.
    const float beyond = kPushBeyond * static_cast<float>(1 + round / handles.size());
    _pushTo = _aimingAtShield ? ScreenPoint(*view.marker->transform()) : _aim + (_aim - _from) * beyond;
    _step = 0;
    _pressTaken = false;
    _phase = Phase::Drag;
    _finger.Press(_from);
    Say("drag " + Point(_from) + " to the " + (_aimingAtShield ? "shield " : "weak point ") + Point(_aim));
  }

  void Retry(int settleFrames) {
    _phase = Phase::Wait;
    _shownFrames = 0;
    _settleFrames = settleFrames;
  }

  void NextMoment() {
    _attempt = 0;
    _shieldDone = false;
    Retry(kSettleFrames);
  }

  // The replay switches to the camera of each kill; once every kill has been seen, taps next.
  void WatchReplay(const ScreenView& view) {
    _finger.Release();
    if (_replayDone || !_tapNext) return;
    const double now = platform::Time::unscaledTime();
    if (!_replayStart) {
      _replayStart = now;
      _camera = kNotLooked;
      _killCamerasSeen = 0;
      _looped = false;
    }
    // A switch away from the opening camera (child 0) shows a kill, also when the level has no camera for it.
    const int camera = ActiveChild(view.replayCameras);
    if (camera != _camera) {
      if (camera != 0 && _camera != kNotLooked) {
        ++_killCamerasSeen;
        _lastKillSeen = now;
      }
      if (camera == 0 && _killCamerasSeen > 0) _looped = true;
      _camera = camera;
    }
    const bool killsShown =
        _kills > 0 && _killCamerasSeen >= _kills && now - _lastKillSeen >= kWatchKillSeconds;
    const bool patienceOver = now - *_replayStart >= kReplayPatienceSeconds;
    if (!killsShown && !_looped && !patienceOver) return;
    Say(killsShown ? "the replay showed the kills; next" : _looped ? "the replay looped; next" : "next");
    _finger.Press(RectCentre(*view.nextButton->gameObject()->GetComponent<platform::RectTransform>()));
    _tapping = true;
    _replayDone = true;
  }

  // Says when the success or fail screen comes up, as a person watching would.
  void ReportScreens(const ScreenView& view) {
    for (Screen& screen : _screens) {
      const bool up = view.Shows(screen.name);
      if (up && !screen.up) Say("the " + screen.name + " screen is up");
      screen.up = up;
    }
  }

  static int ActiveChild(const GameObject* parent) {
    if (!parent) return -1;
    const auto& children = parent->transform()->children();
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (children[i]->gameObject()->activeSelf()) return static_cast<int>(i);
    }
    return -1;
  }

  struct Screen {
    std::string name;
    bool up = false;
  };

  Mode _mode;
  Finger _finger;
  Screen _screens[2] = {{"Success"}, {"Failed"}};
  platform::Ref<Level> _level;  // a new one is a new attempt
  Phase _phase = Phase::Wait;
  int _shownFrames = 0;
  int _settleFrames = kSettleFrames;
  int _step = 0;
  int _attempt = 0;
  bool _pressTaken = false;
  bool _aimingAtShield = false;
  bool _shieldDone = false;
  bool _saidNoAim = false;
  glm::vec2 _from{0.f};
  glm::vec2 _aim{0.f};
  glm::vec2 _pushTo{0.f};
  int _kills = 0;
  bool _tapping = false;
  std::optional<double> _replayStart;
  bool _tapNext = true;
  bool _replayDone = false;
  static constexpr int kNotLooked = -2;
  int _camera = kNotLooked;
  int _killCamerasSeen = 0;
  double _lastKillSeen = 0.0;
  bool _looped = false;
};

}  // namespace

void InstallAutoplay(platform::Application& app, const std::string& mode, bool tapNext) {
  const Mode parsed = mode == "idle" ? Mode::Idle : mode == "block" ? Mode::Block : Mode::Win;
  app.AddSystem<Autoplay>(parsed, tapNext);
  Say("playing to " + mode);
}
