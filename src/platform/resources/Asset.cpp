#include "platform/resources/Asset.h"

#include <atomic>

namespace platform {

std::uint64_t Asset::NextSerial() {
  // Sounds are decoded on a worker, so assets are made on more than one thread.
  static std::atomic<std::uint64_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Asset::SetIdentity(std::string resourcePath) {
  const auto slash = resourcePath.rfind('/');
  _name = slash == std::string::npos ? resourcePath : resourcePath.substr(slash + 1);
  _resourcePath = std::move(resourcePath);
}

ContentError::ContentError(std::string file, std::string jsonPath, const std::string& problem)
    : std::runtime_error(file + ": " + (jsonPath.empty() ? std::string("/") : jsonPath) + ": " + problem),
      _file(std::move(file)),
      _jsonPath(std::move(jsonPath)) {}

}  // namespace platform
