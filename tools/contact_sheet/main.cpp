// Renders every level of the level list at its first IK moment into one PNG grid, each picture under its
// level's name, so that a level designer sees the whole set at a glance. Each level is played by the real
// game with the autoplay bot: a first run without rendering finds the frame of its first IK moment (the bot
// drags on the frame after it begins), a second renders that frame. A level that fails to load or never
// reaches an IK moment is a marked empty cell with the reason.
//
//   contact_sheet [--out FILE] [--screen WxH@DPI] [--columns N] [--jobs N] [--content DIR] [--binary PATH]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <glm/glm.hpp>

#include "LevelSandbox.h"
#include "platform/render/Texture.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Font.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Options {
  fs::path out = "contact_sheet.png";
  std::string screen = "360x780@133";
  int columns = 3;
  int jobs = 3;
  fs::path content;
  std::string binary = SLOWSTRIKE_BINARY;
};

struct Cell {
  std::string level;
  std::shared_ptr<platform::Texture> picture;  // null when the level has none
  std::string reason;                          // why not
};

struct Run {
  int status = -1;
  std::string output;
};

// Runs a program with its output (standard output and error) kept in `log`.
Run RunTo(const std::vector<std::string>& args, const fs::path& log) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  Run run;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  run.output = text.str();
  return run;
}

// The first frame of the first IK moment, from the bot's first drag ("autoplay: drag ... (frame N)").
int FirstIkFrame(const std::string& log) {
  const auto drag = log.find("autoplay: drag ");
  if (drag == std::string::npos) return -1;
  const auto frame = log.find("(frame ", drag);
  if (frame == std::string::npos) return -1;
  return std::atoi(log.c_str() + frame + 7) - 1;
}

// The line that says why a run failed: its last error, else its last line.
std::string FailureOf(const std::string& log) {
  std::string last;
  std::string lastError;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.rfind("slowstrike: frame", 0) == 0) continue;
    last = line;
    if (line.find("error") != std::string::npos && line.find("Key") == std::string::npos &&
        line.find("token") == std::string::npos)
      lastError = line;
  }
  return lastError.empty() ? last : lastError;
}

Cell Shoot(const Options& options, const std::string& level, std::size_t index) {
  Cell cell{level, nullptr, ""};
  std::random_device random;
  const fs::path folder = fs::temp_directory_path() / ("slowstrike-sheet-" + std::to_string(random()));
  std::error_code ignored;
  try {
    if (!fs::is_directory(options.content / "Levels" / level))
      throw std::runtime_error("no folder Levels/" + level + " in the content");
    const auto aliases = level_sandbox::Build(options.content, {level}, folder);
    // A player at the level's place in the list, so that the game's level label shows its number.
    for (const char* run : {"find", "render"}) {
      fs::create_directories(folder / run / "SaveData/UserData");
      std::ofstream(folder / run / "SaveData/UserData/user_data.txt")
          << "{\"level\":" << index << ",\"totalLevel\":" << index << "}\n";
    }
    const std::vector<std::string> common{
        "/usr/bin/env",   "SLOWSTRIKE_CONTENT=" + level_sandbox::ContentOf(folder).string(),
        options.binary,   "--headless",
        "--fixed-dt",     "0.0166667",
        "--autoplay=win", "--screen",
        options.screen};
    auto find = common;
    find.insert(find.end(), {"--levels", "1", "--seconds", "600", "--data-dir", (folder / "find").string()});
    const Run found = RunTo(find, folder / "find.log");
    const int frame = FirstIkFrame(found.output);
    if (found.status != 0 && frame < 0) {
      cell.reason = "failed: " + FailureOf(found.output);
      // The game names the level by its alias in the sandbox.
      for (auto at = cell.reason.find(aliases[0]); at != std::string::npos; at = cell.reason.find(aliases[0]))
        cell.reason.replace(at, aliases[0].size(), level);
    } else if (frame < 0) {
      cell.reason = "no IK moment reached";
    } else {
      const fs::path shot = folder / "shot.png";
      auto render = common;
      render.insert(render.end(), {"--render", "--frames", std::to_string(frame + 1), "--screenshot",
                                   shot.string(), "--screenshot-frame", std::to_string(frame), "--data-dir",
                                   (folder / "render").string()});
      const Run rendered = RunTo(render, folder / "render.log");
      std::string error;
      if (rendered.status == 0) cell.picture = platform::Texture::LoadFile(shot, error);
      if (!cell.picture)
        cell.reason = "render failed: " + (error.empty() ? FailureOf(rendered.output) : error);
    }
  } catch (const std::exception& e) {
    cell.reason = std::string("failed: ") + e.what();
  }
  fs::remove_all(folder, ignored);
  return cell;
}

// Writes `text` with its baseline at `baseline` (pixels from the bottom), clipped at `right`.
void DrawText(platform::Texture& canvas, platform::Font& font, const std::string& text, int x, int baseline,
              int right, int size, glm::u8vec4 colour) {
  float pen = static_cast<float>(x);
  for (const char c : text) {
    const platform::Font::Glyph* glyph = font.GetGlyph(static_cast<unsigned char>(c), size);
    if (!glyph) continue;
    if (pen + glyph->advance > static_cast<float>(right)) break;
    if (glyph->page) {
      const int px = static_cast<int>(glyph->uv.x * static_cast<float>(glyph->page->width()) + 0.5f);
      const int py = static_cast<int>(glyph->uv.y * static_cast<float>(glyph->page->height()) + 0.5f);
      const int w = static_cast<int>(glyph->size.x);
      const int h = static_cast<int>(glyph->size.y);
      const int left = static_cast<int>(pen + glyph->bearing.x);
      const int bottom = baseline + static_cast<int>(glyph->bearing.y) - h;
      for (int gy = 0; gy < h; ++gy) {
        for (int gx = 0; gx < w; ++gx) {
          const int a = glyph->page->GetPixel(px + gx, py + gy).a;
          if (a == 0) continue;
          const glm::u8vec4 under = canvas.GetPixel(left + gx, bottom + gy);
          const glm::vec3 mixed =
              glm::mix(glm::vec3(under), glm::vec3(colour), static_cast<float>(a) / 255.f);
          canvas.SetPixel(left + gx, bottom + gy, glm::u8vec4(glm::u8vec3(mixed), 255));
        }
      }
    }
    pen += glyph->advance;
  }
}

void Fill(platform::Texture& canvas, int x, int y, int w, int h, glm::u8vec4 colour) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) canvas.SetPixel(i, j, colour);
}

// Words of `text` in lines that fit `chars` characters.
std::vector<std::string> Wrap(const std::string& text, std::size_t chars) {
  std::vector<std::string> lines{""};
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > chars) lines.emplace_back();
    lines.back() += (lines.back().empty() ? "" : " ") + word;
  }
  return lines;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (flag == "--out") {
      options.out = value;
    } else if (flag == "--screen") {
      options.screen = value;
    } else if (flag == "--columns" || flag == "--jobs") {
      const int n = std::atoi(value.c_str());
      if (n < 1 || n > 64) return false;
      (flag == "--columns" ? options.columns : options.jobs) = n;
    } else if (flag == "--content") {
      options.content = value;
    } else if (flag == "--binary") {
      options.binary = value;
    } else {
      return false;
    }
  }
  int w = 0, h = 0, dpi = 0;
  return std::sscanf(options.screen.c_str(), "%dx%d@%d", &w, &h, &dpi) == 3 && w > 0 && h > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(
        stderr,
        "usage: contact_sheet [--out FILE] [--screen WxH@DPI] [--columns N] [--jobs N] [--content DIR] "
        "[--binary PATH]\n");
    return 2;
  }
  if (options.content.empty()) options.content = platform::Resources::contentRoot();
  options.content = fs::absolute(options.content);
  std::vector<std::string> levels;
  try {
    levels = level_sandbox::LevelNames(options.content);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "contact_sheet: %s\n", e.what());
    return 1;
  }
  if (levels.empty()) {
    std::fprintf(stderr, "contact_sheet: the level list is empty\n");
    return 1;
  }

  std::vector<Cell> cells(levels.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int j = 0; j < options.jobs; ++j) {
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < levels.size();) cells[i] = Shoot(options, levels[i], i);
    });
  }
  for (std::thread& worker : workers) worker.join();

  int w = 0, h = 0, dpi = 0;
  std::sscanf(options.screen.c_str(), "%dx%d@%d", &w, &h, &dpi);
  const int label = 40;
  const int gap = 8;
  const int columns = std::min<int>(options.columns, static_cast<int>(cells.size()));
  const int rows = (static_cast<int>(cells.size()) + columns - 1) / columns;
  const int cellW = w + gap;
  const int cellH = h + label + gap;
  platform::Texture sheet(columns * cellW + gap, rows * cellH + gap, glm::u8vec4(24, 24, 28, 255));
  auto font = platform::Font::FromFamily("DejaVu Sans");
  int failures = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Cell& cell = cells[i];
    const int column = static_cast<int>(i) % columns;
    const int row = static_cast<int>(i) / columns;
    const int left = gap + column * cellW;
    const int top = gap + row * cellH;                    // of the cell, from the top of the sheet
    const int bottom = sheet.height() - top - label - h;  // of the picture, from the bottom
    DrawText(sheet, *font, std::to_string(i + 1) + "  " + cell.level, left + 6, bottom + h + 12, left + w, 22,
             glm::u8vec4(235, 235, 235, 255));
    if (cell.picture) {
      for (int y = 0; y < std::min(h, cell.picture->height()); ++y) {
        for (int x = 0; x < std::min(w, cell.picture->width()); ++x)
          sheet.SetPixel(left + x, bottom + y, cell.picture->GetPixel(x, y));
      }
      continue;
    }
    ++failures;
    // An empty cell: a dark red frame with a cross, and the reason.
    Fill(sheet, left, bottom, w, h, glm::u8vec4(70, 16, 20, 255));
    for (int t = 0; t < std::max(w, h); ++t) {
      const int y = t * h / std::max(w, h);
      const int x = t * w / std::max(w, h);
      sheet.SetPixel(left + x, bottom + y, glm::u8vec4(200, 60, 60, 255));
      sheet.SetPixel(left + w - 1 - x, bottom + y, glm::u8vec4(200, 60, 60, 255));
    }
    int baseline = bottom + h - 40;
    for (const std::string& line : Wrap(cell.reason, static_cast<std::size_t>(w / 9))) {
      DrawText(sheet, *font, line, left + 8, baseline, left + w - 4, 16, glm::u8vec4(255, 220, 220, 255));
      baseline -= 22;
    }
    std::fprintf(stderr, "contact_sheet: %s: %s\n", cell.level.c_str(), cell.reason.c_str());
  }
  std::string error;
  if (!sheet.WritePng(options.out, error)) {
    std::fprintf(stderr, "contact_sheet: %s\n", error.c_str());
    return 1;
  }
  std::printf("contact_sheet: %zu levels, %d without a picture, in %s\n", cells.size(), failures,
              options.out.c_str());
  return 0;
}
