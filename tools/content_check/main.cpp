// Loads every asset of the content folder and instantiates every template, reporting each content mistake
// with its file and JSON path, then checks the game's own rules on each template (levels, fighter, enemies;
// see GameRules.h). Exit status 0 when everything loads and keeps the rules, 1 otherwise.
//
//   content_check [CONTENT_DIR]

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "GameRules.h"
#include "app/modules/Modules.h"
#include "flow/BootScene.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"

int main(int argc, char** argv) {
  using namespace platform;
  namespace fs = std::filesystem;
  if (argc > 2) {
    std::fprintf(stderr, "usage: content_check [CONTENT_DIR]\n");
    return 2;
  }
  if (argc == 2) Resources::SetContentRoot(argv[1]);
  const fs::path root = Resources::contentRoot();
  if (!fs::is_directory(root)) {
    std::fprintf(stderr, "content_check: no content folder at %s\n", root.c_str());
    return 1;
  }

  Application app;
  AppOptions options;
  options.headless = true;
  InstallAllModules(app, options);

  int errors = 0;
  const int listener = Log::AddListener([&](const std::string&, const std::string&, LogType type) {
    if (type == LogType::Error || type == LogType::Exception) ++errors;
  });

  // Templates are built under an inactive parent: every field and reference is checked, and the flow
  // managers' wiring, while no hook runs.
  GameObject* sandbox = GameObject::Create("content_check");
  sandbox->SetActive(false);
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  int checked = 0;
  for (const auto& file : files) {
    std::string path = fs::relative(file, root).replace_extension().generic_string();
    AssetPtr asset = Resources::Load(path);
    ++checked;
    if (!asset) {
      ++errors;
      std::fprintf(stderr, "content_check: %s did not load\n", path.c_str());
      continue;
    }
    if (auto t = std::dynamic_pointer_cast<Template>(asset)) {
      try {
        GameObject* instance = t->Instantiate(sandbox->transform());
        CheckFlowWiring(*instance, t->file());
        for (const std::string& problem : CheckGameRules(*instance, t->file())) {
          ++errors;
          std::fprintf(stderr, "content_check: %s\n", problem.c_str());
        }
      } catch (const std::exception& e) {
        ++errors;
        std::fprintf(stderr, "content_check: %s\n", e.what());
      }
    }
  }
  Log::RemoveListener(listener);
  std::printf("content_check: %d files, %d errors\n", checked, errors);
  return errors == 0 ? 0 : 1;
}
