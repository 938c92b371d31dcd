#pragma once

#include <filesystem>
#include <memory>
#include <string>

struct ReplayRecording;
namespace platform {
class Application;
}

// Where a replay file named on the command line lives: a bare file name in the data folder's "Replays/"
// folder, a path with a folder where it says.
std::filesystem::path ReplayFilePath(const std::string& file);
// Writes the replay of every won level to `file` once its replay has begun (each win replaces the last).
void InstallReplaySaver(platform::Application& app, std::filesystem::path file);
// The recording of a replay file, or null with a one-line reason.
std::shared_ptr<const ReplayRecording> LoadReplayFile(const std::filesystem::path& file, std::string& error);
