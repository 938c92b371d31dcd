#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Data.h"
#include "core/LevelList.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/resources/ContentReader.h"

namespace platform {
class ResourceRequest;
class Template;
}  // namespace platform

// Owns the list of level names and turns a level number into an instantiated level under its own object.
class LevelManager final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<LevelManager>& fields);

  void Initialize(Data& data);
  std::int32_t maxLevel() const {
    return _levelList ? static_cast<std::int32_t>(_levelList->names.size()) : 0;
  }
  const LevelList& levelList() const { return *_levelList; }
  std::string GetLevelName(std::int32_t level) const;
  std::shared_ptr<platform::Template> GetLevelPrefab(std::int32_t level) const;
  // Replaces the current level by a new instance of the level for `user.level`. Throws std::runtime_error
  // when the content cannot give one (empty list, missing template, no Level on its root).
  void StartLevel(Data& data);
  // The same for the level of that name, which must be in the authored list (whatever the player's test
  // group filters out): names that come from files are never used as paths before they are found there.
  void StartLevel(Data& data, const std::string& name);
  bool HasLevel(const std::string& name) const;
  // Gets the level for the number `level` ready ahead of its start, one step per call: its template is
  // read off the main thread, then what the template names is loaded, then the objects are built inactive,
  // then room is made for its pose recorders. Starting that level then only wakes them; starting another
  // discards them. Called once a frame while a won level's replay plays, when the frames have time to spare.
  void PrepareLevel(const Data& data, std::int32_t level);

 private:
  enum class Preparation { None, Reading, Read, Loaded, Built, Ready, Failed };

  static std::shared_ptr<platform::Template> LoadPrefab(const std::string& name);
  // The prepared objects of the level `name`, taken out of preparation; null when it is not built.
  platform::GameObject* TakePrepared(const std::string& name);
  void DiscardPrepared();
  void DestroyLevels();

  std::shared_ptr<LevelList> _levelList;
  // The authored list, kept so that a second initialisation filters it again rather than the filtered copy.
  std::shared_ptr<LevelList> _authoredList;

  Preparation _preparation = Preparation::None;
  std::int32_t _preparedLevel = 0;
  std::string _preparedName;
  std::shared_ptr<platform::ResourceRequest> _preparedRequest;
  // Inactive, so that nothing below it wakes before its level starts.
  platform::Ref<platform::GameObject> _preparedHolder;
  platform::Ref<platform::GameObject> _prepared;
};
