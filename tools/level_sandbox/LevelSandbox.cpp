/*
 * Makes a content folder out of directory links, in which only the level folder and its list are
 * new, and reads such lists. Build links the existing content first, then picks aliases against
 * the links in place, and writes the list last. LevelNames reads the same format, so it accepts a
 * list that Build wrote.
 */
#include "LevelSandbox.h"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace level_sandbox {

namespace fs = std::filesystem;

fs::path ContentOf(const fs::path& folder) {
  return folder / "content";
}

std::vector<std::string> Build(const fs::path& content, const std::vector<std::string>& levels,
                               const fs::path& folder) {
  const fs::path root = ContentOf(folder);
  const fs::path levelRoot = root / "Levels";
  fs::create_directories(levelRoot);
  // The game reads its configuration beside the content folder.
  const fs::path config = content.parent_path() / "config";
  if (fs::is_directory(config)) fs::create_directory_symlink(config, folder / "config");
  for (const auto& entry : fs::directory_iterator(content)) {
    // Levels stays a real directory, since aliases added through a link would land in the source
    // content.
    if (entry.path().filename() != "Levels")
      fs::create_directory_symlink(entry.path(), root / entry.path().filename());
  }
  for (const auto& entry : fs::directory_iterator(content / "Levels")) {
    // Plain files are skipped, so the list written below is a new file and not the source's own.
    if (entry.is_directory()) fs::create_directory_symlink(entry.path(), levelRoot / entry.path().filename());
  }
  // Aliases that no level folder of the content has already (a sandbox may be built from a sandbox).
  std::string prefix = "sandbox_";
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (fs::exists(levelRoot / (prefix + std::to_string(i)))) {
      prefix = "re" + prefix;
      // The loop's ++i wraps this to 0, so a new prefix is tested from the start: with sandbox_1
      // taken, resandbox_0 comes next.
      i = static_cast<std::size_t>(-1);
    }
  }
  std::vector<std::string> aliases;
  nlohmann::json names = nlohmann::json::array();
  for (const std::string& level : levels) {
    // The size before the push is the index, so a level given twice gets two aliases.
    aliases.push_back(prefix + std::to_string(aliases.size()));
    fs::create_directory_symlink(content / "Levels" / level, levelRoot / aliases.back());
    names.push_back(aliases.back());
  }
  std::ofstream(levelRoot / "LevelList.json")
      << nlohmann::json{{"$type", "LevelList"}, {"names", names}}.dump();
  return aliases;
}

std::vector<std::string> LevelNames(const fs::path& content) {
  const fs::path file = content / "Levels" / "LevelList.json";
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  // Without exceptions, bad JSON comes back discarded and gets an error naming the file.
  const auto list = nlohmann::json::parse(in, nullptr, false);
  if (list.is_discarded() || !list.contains("names") || !list["names"].is_array())
    throw std::runtime_error(file.string() + ": not a level list with \"names\"");
  std::vector<std::string> names;
  for (const auto& name : list["names"]) {
    if (!name.is_string()) throw std::runtime_error(file.string() + ": a name that is not a string");
    names.push_back(name.get<std::string>());
  }
  return names;
}

}  // namespace level_sandbox
