#include "core/FileIoUtil.h"

#include <filesystem>

std::string FileIoUtil::dataPath() {
  return platform::PersistentData::path().string();
}

bool FileIoUtil::Exists(std::string_view path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(platform::PersistentData::Resolve(path), ec);
}

void FileIoUtil::Save(std::string_view path, std::string_view text) {
  std::string content(text);
  content += '\n';
  platform::AtomicFile::Write(platform::PersistentData::Resolve(path), content);
}

std::optional<std::string> FileIoUtil::Load(std::string_view path) {
  const auto full = platform::PersistentData::Resolve(path);
  if (!Exists(path)) {
    platform::Log::Error("次のファイルが存在しません: " + full.string());
    return std::nullopt;
  }
  return platform::AtomicFile::Read(full);
}

std::optional<std::string> FileIoUtil::ReadAll(std::string_view path) {
  return platform::AtomicFile::Read(platform::PersistentData::Resolve(path));
}

void FileIoUtil::Delete(std::string_view path) {
  std::error_code ec;
  std::filesystem::remove(platform::PersistentData::Resolve(path), ec);
}

void FileIoUtil::KeepBadCopy(std::string_view path) {
  platform::AtomicFile::KeepBadCopy(platform::PersistentData::Resolve(path), false);
}
