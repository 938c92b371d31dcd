#pragma once

#include <filesystem>

struct AppOptions;
namespace platform {
class Application;
}

// --export-replay FILE.mp4: once a replay plays (a file's with --replay, else the won level's), renders one
// loop of it at 30 frames per second and writes it as an H.264 MP4 clip, then ends the run.
void InstallReplayExporter(platform::Application& app, std::filesystem::path file);

// The replay screen's save button also keeps a clip of the replay next to the file ("LEVEL-TIME.mp4"),
// exported at the screen's size by a background process.
void InstallClipOnSave(const AppOptions& options);
