#include "presentation/TransformRecorder.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace {

struct Room {
  std::vector<float> times;
  std::vector<glm::vec3> positions;
  std::vector<glm::quat> rotations;
};

std::vector<Room>& SpareRooms() {
  static std::vector<Room> rooms;
  return rooms;
}

}  // namespace

TransformRecorder::TransformRecorder() {
  if (std::vector<Room>& spare = SpareRooms(); !spare.empty()) {
    _times = std::move(spare.back().times);
    _positions = std::move(spare.back().positions);
    _rotations = std::move(spare.back().rotations);
    spare.pop_back();
    return;
  }
  _times.reserve(_capacity);
  _positions.reserve(_capacity);
  _rotations.reserve(_capacity);
}

void TransformRecorder::ReserveAhead(std::size_t count) {
  std::vector<Room>& spare = SpareRooms();
  spare.reserve(count);
  while (spare.size() < count) {
    Room& room = spare.emplace_back();
    room.times.reserve(_capacity);
    room.positions.reserve(_capacity);
    room.rotations.reserve(_capacity);
  }
}

void TransformRecorder::Clear() {
  _timeIndex = 0;
  _times.clear();
  _positions.clear();
  _rotations.clear();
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

void TransformRecorder::Load(const std::vector<float>& times, std::vector<glm::vec3> positions,
                             std::vector<glm::quat> rotations) {
  Clear();
  const std::size_t frames = std::min({times.size(), positions.size(), rotations.size()});
  _times.assign(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(frames));
  _positions = std::move(positions);
  _rotations = std::move(rotations);
  _positions.resize(frames);
  _rotations.resize(frames);
  _record = false;
}

std::int32_t TransformRecorder::GetTimeIndex(const std::vector<float>& values, float value,
                                             std::int32_t minIndex) {
  const auto count = static_cast<std::int32_t>(values.size());
  if (minIndex < 0 || minIndex >= count) return minIndex;
  if (values[static_cast<std::size_t>(minIndex)] > value) return minIndex;
  for (std::int32_t i = minIndex; i <= count - 2; ++i) {
    // A clock exactly on entry i + 1 belongs to the span that ends there. Kept out, it would never advance
    // while the replay runs at the recorded pace on a fixed frame delta: every frame lands on an entry and
    // the pose froze.
    if (values[static_cast<std::size_t>(i)] < value && values[static_cast<std::size_t>(i) + 1] >= value)
      return i;
  }
  // A clock past the whole recording lands on the last frame: staying at `minIndex` would hold a pose from
  // the middle of the recording and hide the frames (and the attacks) that were jumped over.
  if (value > values.back()) return count - 1;
  return minIndex;
}

void TransformRecorder::ManualLateUpdate() {
  platform::Transform* t = transform();
  if (_play) {
    if (_times.size() < 2) return;
    _time += platform::Time::deltaTime();
    _timeIndex = GetTimeIndex(_times, _time, _timeIndex);
    const auto last = static_cast<std::int32_t>(_times.size()) - 1;
    if (_timeIndex < last) {
      const auto i = static_cast<std::size_t>(_timeIndex);
      const float a = std::clamp((_time - _times[i]) / (_times[i + 1] - _times[i]), 0.f, 1.f);
      t->SetPositionAndRotation(glm::mix(_positions[i], _positions[i + 1], a),
                                glm::normalize(glm::lerp(_rotations[i], _rotations[i + 1], a)));
    } else {
      _timeIndex = last;
      t->SetPositionAndRotation(_positions.back(), _rotations.back());
    }
  }
  if (_record) {
    _time += platform::Time::deltaTime();
    _times.push_back(_time);
    _positions.push_back(t->position());
    _rotations.push_back(t->rotation());
  }
}
