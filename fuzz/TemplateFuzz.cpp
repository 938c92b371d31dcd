// A content file read as the resource loader reads it (a template, or any asset kind its "$type" names),
// with every component type of the game registered; a template is then instantiated under an inactive
// parent, as the content check does, and destroyed. A content mistake is a ContentError naming the file and
// leaves nothing behind; any other failure is a finding.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "app/modules/Modules.h"
#include "platform/core/Application.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"

namespace {

constexpr const char* kResourcePath = "Fuzz/Input";

platform::Application* app = nullptr;
platform::GameObject* sandbox = nullptr;

void Instantiate(const platform::Template& content) {
  platform::GameObject* instance = nullptr;
  try {
    instance = content.Instantiate(sandbox->transform());
  } catch (const platform::ContentError& e) {
    fuzz::Expect(e.file() == content.file(), "a content error names the file");
    fuzz::Expect(sandbox->transform()->childCount() == 0, "a failed instantiation leaves nothing behind");
    return;
  }
  platform::DestroyImmediate(instance);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  app = new platform::Application();
  AppOptions options;
  options.headless = true;
  InstallAllModules(*app, options);
  sandbox = platform::GameObject::Create("fuzz");
  sandbox->SetActive(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = fuzz::WriteScratch("Input.json", data, size);
  platform::AssetPtr asset;
  try {
    asset = platform::Resources::LoadJsonFile(file, kResourcePath);
  } catch (const platform::ContentError& e) {
    fuzz::Expect(e.file() == std::string(kResourcePath) + ".json", "a content error names the file");
    return 0;
  }
  if (const auto content = std::dynamic_pointer_cast<platform::Template>(asset)) Instantiate(*content);
  return 0;
}
