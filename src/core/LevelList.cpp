/*
 * Registers the JSON reader that builds a LevelList, checking each name before it is kept and
 * throwing a located error at the first bad one.
 */
#include "core/LevelList.h"

#include "platform/resources/Resources.h"

void RegisterLevelListAsset() {
  platform::Resources::RegisterJsonType(
      "LevelList",
      [](const nlohmann::ordered_json& json, const platform::ContentLocation& where) -> platform::AssetPtr {
        auto list = std::make_shared<LevelList>();
        if (!json.contains("names") || !json["names"].is_array()) {
          throw platform::ContentError(where.file, "/names", "expected an array of level names");
        }
        // Counts by index so that the error can point at the entry: a bad third name is reported
        // at "/names/2". An empty array passes and gives an empty list.
        for (std::size_t i = 0; i < json["names"].size(); ++i) {
          const auto& name = json["names"][i];
          if (!name.is_string() || name.get<std::string>().empty()) {
            throw platform::ContentError(where.file, "/names/" + std::to_string(i),
                                         "expected a non-empty name");
          }
          list->names.push_back(name.get<std::string>());
        }
        return list;
      });
}
