/*
 * Leads from a level number to a name, from the name to a template, and from the template to an
 * instance under this manager. Initialize narrows the authored list to the player's group; numbers
 * index that filtered list, while names are checked against the full one. PrepareLevel builds a
 * coming level in small steps, and StartLevel takes that build if the name matches or else
 * instantiates on the spot. Either way the old level is destroyed and a fresh LevelData points at
 * the new root.
 */
#include "flow/LevelManager.h"

#include <algorithm>
#include <stdexcept>

#include "core/ResourcesUtil.h"
#include "level/Level.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"
#include "presentation/TransformRecorder.h"

void LevelManager::Describe(platform::FieldSet<LevelManager>& fields) {
  fields.Field("_levelList", &LevelManager::_levelList);
}

namespace {

std::string PrefabPath(const std::string& name) {
  return "Levels/" + name + "/Level";
}

}  // namespace

void LevelManager::Initialize(Data& data) {
  DestroyLevels();
  if (!_authoredList) _authoredList = _levelList;
  auto filtered = std::make_shared<LevelList>();
  if (_authoredList) {
    const bool white = data.user->testWhite;
    for (const auto& name : _authoredList->names) {
      // A name is kept when having "white" in it agrees with the player's group: of "a" and
      // "white_a", a player with testWhite set gets only "white_a", any other player only "a".
      if ((name.find("white") != std::string::npos) == white) filtered->names.push_back(name);
    }
  }
  _levelList = std::move(filtered);
}

std::string LevelManager::GetLevelName(std::int32_t level) const {
  const std::int32_t count = maxLevel();
  if (count == 0) throw std::runtime_error("[LevelManager] the level list has no level for this player");
  // Wraps round in both directions: with 5 levels, 7 gives index 2, and -1 gives (-1 + 5) % 5 = 4,
  // where a plain remainder would be negative.
  return _levelList->names[static_cast<std::size_t>((level % count + count) % count)];
}

std::shared_ptr<platform::Template> LevelManager::GetLevelPrefab(std::int32_t level) const {
  return LoadPrefab(GetLevelName(level));
}

std::shared_ptr<platform::Template> LevelManager::LoadPrefab(const std::string& name) {
  const std::string path = PrefabPath(name);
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
  // The checks above throw while the current level still stands; from here on it is being
  // replaced. A preparation for some other level is discarded in this call.
  platform::GameObject* instance = TakePrepared(name);
  DestroyLevels();
  data.level = std::make_shared<LevelData>();
  data.level->name = name;
  if (instance)
    instance->transform()->SetParent(transform(), false);
  else
    instance = prefab->Instantiate(transform(), false);
  instance->SetActive(true);
  data.level->root = instance->GetComponent<Level>();
  if (!data.level->root) {
    throw std::runtime_error("[LevelManager] the template of \"" + data.level->name +
                             "\" has no Level on its root");
  }
}

// Successive calls with the same number move through Reading, Read, Loaded, Built and Ready, at
// most one stage per call, and then do nothing. Failed is an end state too, so a broken template
// is not tried again every frame. A different number drops the work and begins anew.
void LevelManager::PrepareLevel(const Data& data, std::int32_t level) {
  if (_preparation != Preparation::None && level == _preparedLevel) {
    switch (_preparation) {
      case Preparation::Reading:
        if (!_preparedRequest->isDone()) return;
        // An unreadable template is left for the level's start to report.
        _preparation = _preparedRequest->As<platform::Template>() ? Preparation::Read : Preparation::Failed;
        _preparedRequest.reset();
        return;
      case Preparation::Read:
        ResourcesUtil::Preload(PrefabPath(_preparedName));
        _preparation = Preparation::Loaded;
        return;
      case Preparation::Loaded:
        try {
          const auto prefab = platform::Resources::Load<platform::Template>(PrefabPath(_preparedName));
          if (!prefab) throw std::runtime_error("the template went away");
          if (!_preparedHolder) {
            _preparedHolder = platform::GameObject::Create("PreparedLevel", transform());
            _preparedHolder->SetActive(false);
          }
          _prepared = prefab->Instantiate(_preparedHolder->transform(), false);
          _preparation = Preparation::Built;
        } catch (const std::exception&) {
          // A content mistake: the level's own start instantiates it again and stops with the reason.
          _preparation = Preparation::Failed;
        }
        return;
      case Preparation::Built:
        if (data.user->testReplay && _prepared)
          TransformRecorder::ReserveAhead(Level::RecordedObjectCount(*_prepared));
        _preparation = Preparation::Ready;
        return;
      default:
        return;
    }
  }
  DiscardPrepared();
  // GetLevelName throws on an empty list; returning here leaves the state at None instead.
  if (maxLevel() == 0) return;
  _preparedLevel = level;
  _preparedName = GetLevelName(level);
  _preparedRequest = platform::Resources::LoadAsync(PrefabPath(_preparedName));
  _preparation = Preparation::Reading;
}

platform::GameObject* LevelManager::TakePrepared(const std::string& name) {
  platform::GameObject* prepared = nullptr;
  const bool built = _preparation == Preparation::Built || _preparation == Preparation::Ready;
  if (built && _preparedName == name) {
    prepared = _prepared.get();
    // Cleared before DiscardPrepared runs, which would otherwise destroy the very object being
    // handed over.
    _prepared = nullptr;
  }
  DiscardPrepared();
  return prepared;
}

// The holder stays for the next preparation. `_preparedName` and `_preparedLevel` keep their old
// values, which are not consulted while the state is None.
void LevelManager::DiscardPrepared() {
  if (platform::GameObject* prepared = _prepared.get()) platform::Destroy(prepared);
  _prepared = nullptr;
  _preparedRequest.reset();
  _preparation = Preparation::None;
}

void LevelManager::DestroyLevels() {
  for (platform::Transform* child : transform()->children()) {
    // The holder is a child of this object as well; sparing it keeps it, and anything being
    // prepared below it, out of the clearing.
    if (child->gameObject() != _preparedHolder.get()) platform::Destroy(child->gameObject());
  }
}
