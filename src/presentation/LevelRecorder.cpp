/*
 * Keeps three parallel lists in which one index means one recorded frame: its time since Record,
 * its time scale and its attack, if any. Record and StartReplay choose which half of
 * ManualLateUpdate runs, and neither leaves both on. StartReplay rewinds the clock but keeps the
 * lists.
 */
#include "presentation/LevelRecorder.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "presentation/TransformRecorder.h"

using platform::Time;

LevelRecorder::LevelRecorder() {
  // Room for the first 3600 frames without reallocation; a longer recording still grows.
  _times.reserve(_capacity);
  _timeScales.reserve(_capacity);
  _attacks.reserve(_capacity);
}

void LevelRecorder::Clear() {
  _timeIndex = _startTimeIndex = _endTimeIndex = 0;
  _times.clear();
  _timeScales.clear();
  _attacks.clear();
}

void LevelRecorder::Record() {
  Clear();
  _time = 0.f;
  _record = true;
  _play = false;
}

void LevelRecorder::StartReplay() {
  _timeIndex = _startTimeIndex = _endTimeIndex = 0;
  _time = 0.f;
  _record = false;
  _play = true;
}

void LevelRecorder::Load(std::vector<float> times, std::vector<float> timeScales,
                         std::vector<std::shared_ptr<AttackData>> attacks) {
  Clear();
  // Cutting to the shortest list keeps every index valid in all three.
  const std::size_t frames = std::min({times.size(), timeScales.size(), attacks.size()});
  _times = std::move(times);
  _timeScales = std::move(timeScales);
  _attacks = std::move(attacks);
  _times.resize(frames);
  _timeScales.resize(frames);
  _attacks.resize(frames);
  _tmpAttackData.reset();
  _record = false;
}

std::int32_t LevelRecorder::GetTimeIndex(float value, std::int32_t minIndex) const {
  return TransformRecorder::GetTimeIndex(_times, value, minIndex);
}

void LevelRecorder::ManualLateUpdate(Data& data) {
  if (_play) {
    if (_times.size() < 2) return;
    // The last call's end becomes this call's start, so the two indices span the frames just
    // passed.
    _startTimeIndex = _timeIndex;
    _time += Time::deltaTime();
    _timeIndex = GetTimeIndex(_time, _timeIndex);
    _endTimeIndex = _timeIndex;
    const auto last = static_cast<std::int32_t>(_times.size()) - 1;
    float scale;
    if (_timeIndex < last) {
      const auto i = static_cast<std::size_t>(_timeIndex);
      // Blends between neighbouring frames: times 1.0 and 1.5 at clock 1.25 give a = 0.5, so
      // scales 0.2 and 1.0 yield 0.6.
      const float a = std::clamp((_time - _times[i]) / (_times[i + 1] - _times[i]), 0.f, 1.f);
      scale = _timeScales[i] + (_timeScales[i + 1] - _timeScales[i]) * a;
    } else {
      _timeIndex = last;
      scale = _timeScales.back();
    }
    // The physics step stays as it is: nothing is simulated during the replay.
    Time::SetTimeScale(std::max(scale, data.level->replayMinTimeScale));
  }
  if (_record) {
    _time += Time::deltaTime();
    _times.push_back(_time);
    _timeScales.push_back(Time::timeScale());
    // A frame without an attack stores null, which keeps the lists equally long. Of several
    // attacks in one frame, the last set is kept.
    _attacks.push_back(std::move(_tmpAttackData));
    _tmpAttackData.reset();
  }
}
