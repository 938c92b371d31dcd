/*
 * Turns a level's recorders into a ReplayRecording and back, and saves one to disk. Capture and
 * Apply both walk the recorders in the order of RecorderGroups, and the tracks lie flat in that
 * order, with groupSizes telling where one owner ends; a recording made under another order would
 * no longer fit. SaveToReplays goes through Capture, ReplayFile::Encode, PersistentData::Resolve
 * and FileWriter::Write, each step running only if the one before succeeded. Capture and Apply
 * report errors as text, while saving logs them.
 */
#include "level/LevelReplay.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "level/Enemy.h"
#include "level/Player.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/io/FileWriter.h"
#include "platform/io/PersistentData.h"
#include "presentation/LevelRecorder.h"
#include "presentation/TransformRecorder.h"
#include "presentation/UiManager.h"
#include "presentation/UiReplay.h"

namespace {

using Recorders = std::vector<platform::Ref<TransformRecorder>>;

// The fighter's recorders first, then each enemy's in list order; an owner that is gone has none.
std::vector<const Recorders*> RecorderGroups(const LevelData& level) {
  // Static, so pointers to it stay valid after the return. An owner that is gone still takes its
  // place in the list: a fighter with 20 recorders, a lost enemy and one with 15 give sizes 20, 0
  // and 15.
  static const Recorders kNone;
  std::vector<const Recorders*> groups;
  groups.push_back(level.player ? &level.player->recorders() : &kNone);
  for (const auto& enemy : level.enemies) groups.push_back(enemy ? &enemy->recorders() : &kNone);
  return groups;
}

// "20261224-003512": the moment of saving in UTC, so the names sort by time.
std::string Stamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
  return text;
}

}  // namespace

bool LevelReplay::Capture(const Data& data, ReplayRecording& recording, std::string& error) {
  const LevelData& level = *data.level;
  const LevelRecorder* levelRecorder = level.levelRecorder.get();
  if (!levelRecorder || levelRecorder->times().size() < 2) {
    error = "the level kept no recording";
    return false;
  }
  // Starts from an empty recording, so nothing of an earlier capture is mixed in. When a recorder
  // is out of step the result is false and the recording stays half filled.
  recording = {};
  recording.levelName = level.name;
  recording.times = levelRecorder->times();
  recording.timeScales = levelRecorder->timeScales();
  const auto& attacks = levelRecorder->attacks();
  // The place in this list is the frame number, and places without an attack are left out: an
  // attack at index 120 is stored with frame 120, and Apply puts it back at index 120.
  for (std::size_t i = 0; i < attacks.size(); ++i) {
    if (!attacks[i]) continue;
    recording.attacks.push_back({static_cast<std::uint32_t>(i), attacks[i]->enemyIndex,
                                 attacks[i]->hitPosition, attacks[i]->hitDirection});
  }
  for (const Recorders* group : RecorderGroups(level)) {
    recording.groupSizes.push_back(static_cast<std::uint32_t>(group->size()));
    for (const auto& ref : *group) {
      ReplayTrack& track = recording.tracks.emplace_back();
      // A recorder whose object went away keeps an empty place, so the others keep theirs.
      const TransformRecorder* recorder = ref.get();
      if (!recorder) continue;
      // The size is tested first because std::equal reads as many level times as the recorder has.
      // Against 100 level times, 90 that match the first 90 pass, while 101 are refused.
      const auto& times = recorder->times();
      // Every recorder of a level started in the same frame and advanced by the same deltas, so its clock
      // is the level's (or the start of it); the file keeps that clock once.
      if (times.size() > recording.times.size() ||
          !std::equal(times.begin(), times.end(), recording.times.begin())) {
        error = "the recorder of \"" + recorder->gameObject()->name() + "\" is out of step with the level";
        return false;
      }
      track.name = recorder->gameObject()->name();
      track.positions = recorder->positions();
      track.rotations = recorder->rotations();
    }
  }
  return true;
}

bool LevelReplay::Apply(Data& data, const ReplayRecording& recording, std::string& error) {
  LevelData& level = *data.level;
  LevelRecorder* levelRecorder = level.levelRecorder.get();
  const auto groups = RecorderGroups(level);
  if (!levelRecorder) {
    error = "the level keeps no recording";
    return false;
  }
  if (recording.times.size() < 2) {
    error = "the replay has fewer than two frames";
    return false;
  }
  const std::string misfit = "the replay does not fit the level \"" + level.name + "\": ";
  if (recording.groupSizes.size() != groups.size()) {
    error = misfit + std::to_string(recording.groupSizes.size()) +
            " recorded fighters and enemies, the level has " + std::to_string(groups.size());
    return false;
  }
  // Checked in full before anything is loaded, so a misfit leaves the level as it was.
  std::size_t first = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Recorders& group = *groups[g];
    if (recording.groupSizes[g] != group.size()) {
      error = misfit + "owner " + std::to_string(g) + " has " + std::to_string(group.size()) +
              " recorders, the replay " + std::to_string(recording.groupSizes[g]);
      return false;
    }
    for (std::size_t i = 0; i < group.size(); ++i) {
      // With groups of 20 and 15, the third recorder of the second group reads track 20 + 2 = 22.
      // Names are compared only where both the recorder and a stored name exist.
      const ReplayTrack& track = recording.tracks[first + i];
      const TransformRecorder* recorder = group[i].get();
      if (recorder && !track.name.empty() && track.name != recorder->gameObject()->name()) {
        error = misfit + "object \"" + recorder->gameObject()->name() + "\" where the replay has another";
        return false;
      }
    }
    first += group.size();
  }
  // Restores one place per frame, null where there was no attack. The list is built aside, because
  // a bad attack must still be able to refuse the replay before a recorder is loaded.
  std::vector<std::shared_ptr<AttackData>> attacks(recording.times.size());
  for (const ReplayAttack& a : recording.attacks) {
    const auto index = static_cast<std::size_t>(a.enemyIndex);
    if (a.frame >= attacks.size()) {
      error = misfit + "an attack after the last frame";
      return false;
    }
    if (a.enemyIndex < 0 || index >= level.enemies.size()) {
      error = misfit + "an attack on enemy " + std::to_string(a.enemyIndex) + " of " +
              std::to_string(level.enemies.size());
      return false;
    }
    auto attack = std::make_shared<AttackData>();
    attack->enemyIndex = a.enemyIndex;
    attack->enemy = level.enemies[index];
    attack->hitPosition = a.hitPosition;
    attack->hitDirection = a.hitDirection;
    attacks[a.frame] = std::move(attack);
  }

  // The second walk loads, from track 0 again. The index moves on for a recorder that is gone too,
  // or the later ones would get their neighbour's track.
  first = 0;
  for (const Recorders* group : groups) {
    for (const auto& ref : *group) {
      const ReplayTrack& track = recording.tracks[first++];
      if (TransformRecorder* recorder = ref.get())
        recorder->Load(recording.times, track.positions, track.rotations);
    }
  }
  levelRecorder->Load(recording.times, recording.timeScales, std::move(attacks));
  // The live replay's first frame runs on the time scale of the last recorded frame.
  platform::Time::SetTimeScale(recording.timeScales.back());
  return true;
}

namespace {
// Built on first use and shared by OnSaved, which replaces the handler, and the write callback,
// which skips an empty one.
std::function<void(const std::filesystem::path&)>& SavedHandler() {
  static std::function<void(const std::filesystem::path&)> handler;
  return handler;
}
}  // namespace

void LevelReplay::OnSaved(std::function<void(const std::filesystem::path&)> handler) {
  SavedHandler() = std::move(handler);
}

void LevelReplay::SaveToReplays(Data& data) {
  ReplayRecording recording;
  std::string error;
  std::string bytes;
  // A failed capture and an exception from Encode both leave bytes empty, so one test below covers
  // them.
  if (LevelReplay::Capture(data, recording, error)) {
    try {
      bytes = ReplayFile::Encode(recording);
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (bytes.empty()) {
    platform::Log::Error("[LevelReplay] the replay cannot be saved: " + error);
    return;
  }
  // The level's name comes from the level list; a name that would leave the folder is refused by Resolve.
  const std::string name = "Replays/" + recording.levelName + "-" + Stamp() + ".ssr";
  std::filesystem::path file;
  try {
    file = platform::PersistentData::Resolve(name);
  } catch (const std::exception& e) {
    platform::Log::Error(std::string("[LevelReplay] the replay cannot be saved: ") + e.what());
    return;
  }
  const UiManager* ui = data.game->ui.get();
  // The callback copies name, file and this Ref, so it needs none of this call's locals, and it
  // tests the screen before use. An empty failure text means the write succeeded.
  platform::Ref<UiReplay> screen = ui ? ui->replay() : nullptr;
  platform::FileWriter::Write(file, std::move(bytes), [name, file, screen](const std::string& failure) {
    if (!failure.empty()) {
      platform::Log::Error("[LevelReplay] the replay cannot be saved: " + failure);
      return;
    }
    platform::Log::Info("[LevelReplay] the replay is saved to " + name);
    if (screen) screen->ShowSaved();
    if (SavedHandler()) SavedHandler()(file);
  });
}
