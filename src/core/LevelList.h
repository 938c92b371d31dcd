#pragma once

#include <string>
#include <vector>

#include "platform/resources/Asset.h"

// The names of all levels in playing order; each is also a folder of the content ("Levels/<name>/Level").
// Authored as a JSON asset: { "$type": "LevelList", "names": [ ... ] }.
class LevelList : public platform::Asset {
 public:
  std::vector<std::string> names;
};

void RegisterLevelListAsset();
