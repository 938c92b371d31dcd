#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"

// Records the world pose of its object once per late update during play and plays it back during the
// replay. Stepped by its owner (the fighter or an enemy), never by the engine.
class TransformRecorder final : public platform::Component {
 public:
  static constexpr std::int32_t _capacity = 3600;

  TransformRecorder();
  // Makes room ahead of time for `count` recorders to come, so that creating them (at a level's start, in a
  // frame already busy building the level) takes that room instead of allocating it. Main thread only.
  static void ReserveAhead(std::size_t count);

  void Clear();
  void Record();
  void Play();
  void ManualLateUpdate();
  // The first index i from `minIndex` with values[i] < value <= values[i + 1]; the last index when `value`
  // lies past the last entry; otherwise (`value` at or before the entry at `minIndex`) `minIndex`.
  static std::int32_t GetTimeIndex(const std::vector<float>& values, float value, std::int32_t minIndex);

  // Copies of the recorded columns (for a replay file).
  std::vector<float> times() const;
  std::vector<glm::vec3> positions() const;
  std::vector<glm::quat> rotations() const;
  // Takes a recording kept elsewhere (a replay file): the poses of the first frames of the level's clock
  // `times`. Recording stops; `Play` starts the playback.
  void Load(const std::vector<float>& times, const std::vector<glm::vec3>& positions,
            const std::vector<glm::quat>& rotations);
  bool recording() const { return _record; }
  bool playing() const { return _play; }

 private:
  struct Pose {
    float time;
    glm::vec3 position;
    glm::quat rotation;
  };

  // One array, not one per column: recording starts in the level's first frame, and each array's first
  // page is touched then, for each of the level's fifty or so recorders.
  std::vector<Pose> _poses;
  // Arrays made by `ReserveAhead` for recorders to come.
  static std::vector<std::vector<Pose>>& SpareRooms();
  float _time = 0.f;
  bool _record = false;
  bool _play = false;
  std::int32_t _timeIndex = 0;
};
