#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Data.h"
#include "platform/core/Component.h"

// Records the level's clock, the global time scale and the attacks once per late update; during the replay it
// drives the time scale from the recording and tells the replay flow which recorded frames were just passed.
class LevelRecorder final : public platform::Component {
 public:
  static constexpr std::int32_t _capacity = 3600;

  LevelRecorder();

  void Clear();
  void Record();
  void StartReplay();
  void AttackEnemy(std::shared_ptr<AttackData> attackData) { _tmpAttackData = std::move(attackData); }
  void ManualLateUpdate(Data& data);
  std::int32_t GetTimeIndex(float value, std::int32_t minIndex) const;

  std::int32_t startTimeIndex() const { return _startTimeIndex; }
  std::int32_t endTimeIndex() const { return _endTimeIndex; }
  const std::vector<std::shared_ptr<AttackData>>& attacks() const { return _attacks; }
  const std::vector<float>& times() const { return _times; }
  const std::vector<float>& timeScales() const { return _timeScales; }
  // Takes a recording kept elsewhere (a replay file); the three lists are cut to the shortest. Recording
  // stops; `StartReplay` starts the playback.
  void Load(std::vector<float> times, std::vector<float> timeScales,
            std::vector<std::shared_ptr<AttackData>> attacks);
  // 0 at the start of playback, 1 or more once the whole recording has been played.
  float normalizedTime() const { return _times.empty() ? 0.f : _time / _times.back(); }

 private:
  std::vector<float> _times;
  std::vector<float> _timeScales;
  std::vector<std::shared_ptr<AttackData>> _attacks;
  float _time = 0.f;
  bool _record = false;
  bool _play = false;
  std::shared_ptr<AttackData> _tmpAttackData;
  std::int32_t _timeIndex = 0;
  std::int32_t _startTimeIndex = 0;
  std::int32_t _endTimeIndex = 0;
};
