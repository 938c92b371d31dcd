#include "level/Level.h"

#include "input/DfButton.h"
#include "level/LevelUtil.h"
#include "platform/core/GameObject.h"
#include "presentation/DebugManager.h"
#include "presentation/LevelRecorder.h"
#include "presentation/UiManager.h"

void Level::Describe(platform::FieldSet<Level>& fields) {
  fields.Field("_timeScale", &Level::_timeScale);
}

void Level::DescribeTimelineTargets(platform::TimelineTargetSet<Level>& targets) {
  // The IK moments' entry points (SetIk and its aliases) arrive with the fighter and its handles.
  targets.EntryPoint("SetClearLevel", &Level::SetClearLevel);
}

Routine Level::CoStartLevel(Data& data) {
  _data = &data;
  LevelUtil::StartLevel(data, _timeScale);
  while (data.level->loop()) {
    ManualUpdate(data);
    if (DebugManager* debug = data.game->debug.get()) debug->UpdateEvent(data);
    co_yield nullptr;
  }
  // The end screens and the replay that follow a clear or a loss are not built yet: the attempt ends here and
  // is booked by the game manager.
}

void Level::ManualUpdate(Data& data) {
  UiManager* ui = data.game->ui.get();
  if (ui && ui->retryButton() && ui->retryButton()->justClicked()) data.level->retry = true;
  // The handles, the fighter and the event sequences are not built yet; what remains of the frame update is
  // the level's time scale and its runners.
  LevelUtil::ClearEventData(data);
  LevelUtil::SetTimeScale(data);
  LevelUtil::RunCoroutine(data);
}

void Level::ManualLateUpdate(Data& data) {
  // The fighter and the enemies are not built yet; the level recorder keeps the level's clock.
  if (LevelRecorder* recorder = data.level->levelRecorder.get()) recorder->ManualLateUpdate(data);
}

void Level::SetClearLevel() {
  if (_data && LevelUtil::ClearLevelEnabled(*_data)) _data->level->cleared = true;
}
