#include "flow/LevelManager.h"

#include <algorithm>
#include <stdexcept>

#include "level/Level.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"

void LevelManager::Describe(platform::FieldSet<LevelManager>& fields) {
  fields.Field("_levelList", &LevelManager::_levelList);
}

void LevelManager::Initialize(Data& data) {
  for (platform::Transform* child : transform()->children()) platform::Destroy(child->gameObject());
  if (!_authoredList) _authoredList = _levelList;
  auto filtered = std::make_shared<LevelList>();
  if (_authoredList) {
    const bool white = data.user->testWhite;
    for (const auto& name : _authoredList->names) {
      if ((name.find("white") != std::string::npos) == white) filtered->names.push_back(name);
    }
  }
  _levelList = std::move(filtered);
}

std::string LevelManager::GetLevelName(std::int32_t level) const {
  const std::int32_t count = maxLevel();
  if (count == 0) throw std::runtime_error("[LevelManager] the level list has no level for this player");
  return _levelList->names[static_cast<std::size_t>((level % count + count) % count)];
}

std::shared_ptr<platform::Template> LevelManager::GetLevelPrefab(std::int32_t level) const {
  return LoadPrefab(GetLevelName(level));
}

std::shared_ptr<platform::Template> LevelManager::LoadPrefab(const std::string& name) {
  const std::string path = "Levels/" + name + "/Level";
  platform::Log::Info(path);
  return platform::Resources::Load<platform::Template>(path);
}

bool LevelManager::HasLevel(const std::string& name) const {
  const LevelList* list = _authoredList ? _authoredList.get() : _levelList.get();
  return list && std::find(list->names.begin(), list->names.end(), name) != list->names.end();
}

void LevelManager::StartLevel(Data& data) {
  StartLevel(data, GetLevelName(data.user->level));
}

void LevelManager::StartLevel(Data& data, const std::string& name) {
  if (!HasLevel(name)) throw std::runtime_error("[LevelManager] no level \"" + name + "\" in the level list");
  auto prefab = LoadPrefab(name);
  if (!prefab) throw std::runtime_error("[LevelManager] no level template for \"" + name + "\"");
  for (platform::Transform* child : transform()->children()) platform::Destroy(child->gameObject());
  data.level = std::make_shared<LevelData>();
  data.level->name = name;
  platform::GameObject* instance = prefab->Instantiate(transform(), false);
  instance->SetActive(true);
  data.level->root = instance->GetComponent<Level>();
  if (!data.level->root) {
    throw std::runtime_error("[LevelManager] the template of \"" + data.level->name +
                             "\" has no Level on its root");
  }
}
