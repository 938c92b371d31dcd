#include "presentation/TransformRecorder.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace {

// The first index i from `minIndex` with timeAt(i) < value <= timeAt(i + 1); the last index when `value`
// lies past the last entry; otherwise `minIndex`.
template <class TimeAt>
std::int32_t FindTimeIndex(std::int32_t count, TimeAt timeAt, float value, std::int32_t minIndex) {
  if (minIndex < 0 || minIndex >= count) return minIndex;
  if (timeAt(minIndex) > value) return minIndex;
  for (std::int32_t i = minIndex; i <= count - 2; ++i) {
    // A clock exactly on entry i + 1 belongs to the span that ends there. Kept out, it would never advance
    // while the replay runs at the recorded pace on a fixed frame delta: every frame lands on an entry and
    // the pose froze.
    if (timeAt(i) < value && timeAt(i + 1) >= value) return i;
  }
  // A clock past the whole recording lands on the last frame: staying at `minIndex` would hold a pose from
  // the middle of the recording and hide the frames (and the attacks) that were jumped over.
  if (value > timeAt(count - 1)) return count - 1;
  return minIndex;
}

// One member of every pose, in order.
template <class Pose, class T>
std::vector<T> Column(const std::vector<Pose>& poses, T Pose::*member) {
  std::vector<T> column;
  column.reserve(poses.size());
  for (const Pose& pose : poses) column.push_back(pose.*member);
  return column;
}

}  // namespace

std::vector<std::vector<TransformRecorder::Pose>>& TransformRecorder::SpareRooms() {
  static std::vector<std::vector<Pose>> rooms;
  return rooms;
}

TransformRecorder::TransformRecorder() {
  if (auto& spare = SpareRooms(); !spare.empty()) {
    _poses = std::move(spare.back());
    spare.pop_back();
    return;
  }
  _poses.reserve(_capacity);
}

void TransformRecorder::ReserveAhead(std::size_t count) {
  auto& spare = SpareRooms();
  spare.reserve(count);
  while (spare.size() < count) spare.emplace_back().reserve(_capacity);
}

void TransformRecorder::Clear() {
  _timeIndex = 0;
  _poses.clear();
}

void TransformRecorder::Record() {
  Clear();
  _time = 0.f;
  _record = true;
  _play = false;
}

void TransformRecorder::Play() {
  _time = 0.f;
  _timeIndex = 0;
  _record = false;
  _play = true;
}

void TransformRecorder::Load(const std::vector<float>& times, const std::vector<glm::vec3>& positions,
                             const std::vector<glm::quat>& rotations) {
  Clear();
  const std::size_t frames = std::min({times.size(), positions.size(), rotations.size()});
  _poses.reserve(frames);
  for (std::size_t i = 0; i < frames; ++i) _poses.push_back({times[i], positions[i], rotations[i]});
  _record = false;
}

std::vector<float> TransformRecorder::times() const {
  return Column(_poses, &Pose::time);
}

std::vector<glm::vec3> TransformRecorder::positions() const {
  return Column(_poses, &Pose::position);
}

std::vector<glm::quat> TransformRecorder::rotations() const {
  return Column(_poses, &Pose::rotation);
}

std::int32_t TransformRecorder::GetTimeIndex(const std::vector<float>& values, float value,
                                             std::int32_t minIndex) {
  return FindTimeIndex(
      static_cast<std::int32_t>(values.size()),
      [&](std::int32_t i) { return values[static_cast<std::size_t>(i)]; }, value, minIndex);
}

void TransformRecorder::ManualLateUpdate() {
  platform::Transform* t = transform();
  if (_play) {
    if (_poses.size() < 2) return;
    _time += platform::Time::deltaTime();
    const auto count = static_cast<std::int32_t>(_poses.size());
    _timeIndex = FindTimeIndex(
        count, [&](std::int32_t i) { return _poses[static_cast<std::size_t>(i)].time; }, _time, _timeIndex);
    if (_timeIndex < count - 1) {
      const Pose& from = _poses[static_cast<std::size_t>(_timeIndex)];
      const Pose& to = _poses[static_cast<std::size_t>(_timeIndex) + 1];
      const float a = std::clamp((_time - from.time) / (to.time - from.time), 0.f, 1.f);
      t->SetPositionAndRotation(glm::mix(from.position, to.position, a),
                                glm::normalize(glm::lerp(from.rotation, to.rotation, a)));
    } else {
      _timeIndex = count - 1;
      t->SetPositionAndRotation(_poses.back().position, _poses.back().rotation);
    }
  }
  if (_record) {
    _time += platform::Time::deltaTime();
    _poses.push_back({_time, t->position(), t->rotation()});
  }
}
