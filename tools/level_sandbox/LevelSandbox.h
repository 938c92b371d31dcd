#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace level_sandbox {

// Builds under `folder` a content folder of links to `content` (and the configuration beside it) whose level
// list plays `levels` in that order from the first, for every player: each level is listed by an alias that
// no level folder there has ("sandbox_0", ...), so that the test groups, which go by the name, do not hide
// it. The level's own files are the shipped ones. Returns the aliases; throws
// std::filesystem::filesystem_error when the folder cannot be built.
std::vector<std::string> Build(const std::filesystem::path& content, const std::vector<std::string>& levels,
                               const std::filesystem::path& folder);

// The content folder Build makes under `folder`.
std::filesystem::path ContentOf(const std::filesystem::path& folder);

// The names of the level list in `content`, in playing order; throws on a missing or malformed list.
std::vector<std::string> LevelNames(const std::filesystem::path& content);

}  // namespace level_sandbox
