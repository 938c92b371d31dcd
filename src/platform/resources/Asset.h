#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform {

// Something loaded by resource path: a template, a level list, a clip, a texture. Immutable once loaded and
// shared by everyone who loads the same path.
class Asset {
 public:
  Asset() : _serial(NextSerial()) {}
  // A copy is a new asset: it gets its own serial.
  Asset(const Asset& other) : _name(other._name), _resourcePath(other._resourcePath), _serial(NextSerial()) {}
  Asset& operator=(const Asset& other) {
    _name = other._name;
    _resourcePath = other._resourcePath;
    return *this;
  }
  virtual ~Asset() = default;
  // Counts up in the order assets are made. Orderings that must come out the same in every run use it
  // instead of addresses, which depend on what the allocator handed out before.
  std::uint64_t serial() const { return _serial; }
  const std::string& name() const { return _name; }
  // The resource path it was loaded from ("Levels/stage_01/Level"); empty for assets made at run time.
  const std::string& resourcePath() const { return _resourcePath; }
  void SetIdentity(std::string resourcePath);
  void SetName(std::string name) { _name = std::move(name); }

 private:
  static std::uint64_t NextSerial();

  std::string _name;
  std::string _resourcePath;
  std::uint64_t _serial;
};

using AssetPtr = std::shared_ptr<Asset>;

// A mistake in authored content: names the file, the JSON path inside it and what is wrong.
class ContentError : public std::runtime_error {
 public:
  ContentError(std::string file, std::string jsonPath, const std::string& problem);
  const std::string& file() const { return _file; }
  const std::string& jsonPath() const { return _jsonPath; }

 private:
  std::string _file;
  std::string _jsonPath;
};

}  // namespace platform
