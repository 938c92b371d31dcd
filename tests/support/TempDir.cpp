#include <fstream>
#include <random>
#include <sstream>

#include "platform/io/FileWriter.h"
#include "support/SceneFixture.h"

namespace test {

TempDir::TempDir() {
  std::random_device rd;
  _path = std::filesystem::temp_directory_path() /
          ("slowstrike-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(_path);
}

// The game saves on the file writer's thread: a test reads, writes and removes files only once what it
// queued is on disk.
TempDir::~TempDir() {
  platform::FileWriter::Flush();
  std::error_code ec;
  std::filesystem::remove_all(_path, ec);
}

void TempDir::Write(const std::string& relative, const std::string& text) const {
  platform::FileWriter::Flush();
  const auto file = _path / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << text;
}

std::string TempDir::Read(const std::string& relative) const {
  platform::FileWriter::Flush();
  std::ifstream in(_path / relative, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace test
