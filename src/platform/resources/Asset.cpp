#include "platform/resources/Asset.h"

namespace platform {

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
