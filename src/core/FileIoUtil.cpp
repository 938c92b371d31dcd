/*
 * Reads, writes and removes text files in the data folder, either directly or through the file
 * writer's queue. The direct operations get their path from Settled, which empties that queue
 * first, so they cannot overtake a queued save. SaveInBackground only resolves its path, since
 * flushing there would make the caller wait for the disk.
 */
#include "core/FileIoUtil.h"

#include <filesystem>

#include "platform/io/FileWriter.h"

namespace {

// Where `path` is once every save queued so far is on disk, so that reading, testing or removing it sees
// the last save.
std::filesystem::path Settled(std::string_view path) {
  platform::FileWriter::Flush();
  return platform::PersistentData::Resolve(path);
}

}  // namespace

std::string FileIoUtil::dataPath() {
  return platform::PersistentData::path().string();
}

bool FileIoUtil::Exists(std::string_view path) {
  // With an error code the query does not throw: a failed one answers false, like a missing file
  // or a folder.
  std::error_code ec;
  return std::filesystem::is_regular_file(Settled(path), ec);
}

void FileIoUtil::Save(std::string_view path, std::string_view text) {
  std::string content(text);
  content += '\n';
  platform::AtomicFile::Write(Settled(path), content);
}

void FileIoUtil::SaveInBackground(std::string_view path, std::string_view text) {
  std::string content(text);
  content += '\n';
  // The path is resolved before queueing, so a bad one throws to the caller; write errors arrive
  // later as text, empty on success.
  platform::FileWriter::Write(platform::PersistentData::Resolve(path), std::move(content),
                              [](const std::string& error) {
                                if (!error.empty())
                                  platform::Log::Error("FileIoUtil.SaveInBackground: " + error);
                              });
}

std::optional<std::string> FileIoUtil::Load(std::string_view path) {
  const auto full = Settled(path);
  if (!Exists(path)) {
    platform::Log::Error("次のファイルが存在しません: " + full.string());
    return std::nullopt;
  }
  return platform::AtomicFile::Read(full);
}

std::optional<std::string> FileIoUtil::ReadAll(std::string_view path) {
  return platform::AtomicFile::Read(Settled(path));
}

void FileIoUtil::Delete(std::string_view path) {
  // Removing a missing file is no error, and a failed removal is not reported.
  std::error_code ec;
  std::filesystem::remove(Settled(path), ec);
}

void FileIoUtil::KeepBadCopy(std::string_view path) {
  platform::AtomicFile::KeepBadCopy(Settled(path), false);
}
