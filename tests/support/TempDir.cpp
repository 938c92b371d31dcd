#include <fstream>
#include <random>
#include <sstream>

#include "support/SceneFixture.h"

namespace test {

TempDir::TempDir() {
  std::random_device rd;
  _path = std::filesystem::temp_directory_path() /
          ("slowstrike-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(_path);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(_path, ec);
}

void TempDir::Write(const std::string& relative, const std::string& text) const {
  const auto file = _path / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << text;
}

std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(_path / relative, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace test
