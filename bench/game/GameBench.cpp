// Whole play frames of the shipped levels, run by the real frame loop on a fixed delta (1/60 s), headless,
// with or without offscreen rendering, while the autoplay bot plays: per phase of play (normal, IK moment,
// attack, ragdoll, replay) the frame time's p50 and p99, the heap allocations per frame (malloc, calloc,
// realloc, the aligned forms and operator new, counted apart for our code and the driver's), and the
// process's peak resident memory.
//
//   build/release/bench/game/bench_game [--render] [--levels N] [--autoplay MODE] [--screen WxH]
//
// The times leave out what the autoplay bot takes at the end of each frame; its allocations count.
//
// --levels N stops after N finished level attempts (3 by default: the shipped levels, won in turn).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "PlayedGame.h"
#include "core/Data.h"

namespace {

struct FrameRecord {
  bench::PlayPhase phase;
  int level;
  int enemies;
  double milliseconds;
  bench::AllocationCount allocations;
};

struct Arguments {
  bench::PlayedGame::Options game;
  int levels = 3;
  int maxFrames = 60 * 60 * 10;
};

bool Parse(int argc, char** argv, Arguments& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--render") {
      args.game.render = true;
    } else if (arg == "--levels" && hasValue) {
      args.levels = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--autoplay" && hasValue) {
      args.game.autoplay = argv[++i];
    } else if (arg == "--screen" && hasValue &&
               std::sscanf(argv[++i], "%dx%d", &args.game.screenWidth, &args.game.screenHeight) == 2) {
    } else {
      std::fprintf(stderr, "bench_game: unknown or incomplete argument %s\n", arg.c_str());
      return false;
    }
  }
  return true;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

void Report(const char* name, const std::vector<const FrameRecord*>& frames) {
  if (frames.empty()) return;
  std::vector<double> times;
  double ours = 0, driver = 0, bytes = 0;
  int allocating = 0;
  for (const FrameRecord* f : frames) {
    times.push_back(f->milliseconds);
    ours += static_cast<double>(f->allocations.ours);
    driver += static_cast<double>(f->allocations.driver);
    bytes += static_cast<double>(f->allocations.bytes);
    allocating += f->allocations.ours > 0;
  }
  const auto n = static_cast<double>(frames.size());
  std::printf("%-22s %6zu %9.3f %9.3f %9.3f %10.2f %10.2f %10.0f %8d\n", name, frames.size(),
              Percentile(times, 0.5), Percentile(times, 0.99), *std::max_element(times.begin(), times.end()),
              ours / n, driver / n, bytes / n, allocating);
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!Parse(argc, argv, args)) return 2;
  args.game.folderName = "slowstrike-bench-game";
  bench::PlayedGame game(args.game);

  std::vector<FrameRecord> records;
  records.reserve(static_cast<std::size_t>(args.maxFrames));
  bench::PhaseTracker tracker;
  const LevelData* current = nullptr;
  int level = 0;
  int finished = 0;
  for (int frame = 0; frame < args.maxFrames && !game.app().quitRequested(); ++frame) {
    const LevelData* playing = game.level();
    if (playing && playing != current) {
      if (current) ++finished;
      current = playing;
      ++level;
    }
    if (finished >= args.levels) break;
    const bench::PlayPhase phase = tracker.Next(playing);
    const int enemies = playing ? static_cast<int>(playing->enemies.size()) : 0;
    const bench::AllocationCount before = bench::AllocationsByCaller();
    const auto start = std::chrono::steady_clock::now();
    game.Frame();
    const auto end = std::chrono::steady_clock::now();
    const bench::AllocationCount made = bench::AllocationsByCaller() - before;
    const double milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    records.push_back({phase, level, enemies, milliseconds - game.botMilliseconds(), made});
  }

  std::printf("bench_game: %zu frames, %d level attempts finished, %s, autoplay %s\n", records.size(),
              finished, args.game.render ? "rendered offscreen" : "not rendered", args.game.autoplay.c_str());
  std::printf("%-22s %6s %9s %9s %9s %10s %10s %10s %8s\n", "phase", "frames", "p50 ms", "p99 ms", "max ms",
              "ours/frm", "driver/frm", "bytes/frm", "alloc'ing");
  // The first seconds of each level load and warm up; steady play is what the phases measure.
  constexpr int kSettleFrames = 30;
  std::vector<int> framesIntoLevel(records.size(), 0);
  for (std::size_t i = 1; i < records.size(); ++i)
    framesIntoLevel[i] = records[i].level == records[i - 1].level ? framesIntoLevel[i - 1] + 1 : 0;
  for (int p = 0; p < bench::kPlayPhases; ++p) {
    const auto phase = static_cast<bench::PlayPhase>(p);
    std::vector<const FrameRecord*> chosen;
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (records[i].phase == phase &&
          (phase == bench::PlayPhase::Other || framesIntoLevel[i] >= kSettleFrames))
        chosen.push_back(&records[i]);
    }
    Report(bench::PhaseName(phase), chosen);
  }
  // The IK moment again, for each level, with its number of enemies.
  for (int l = 1; l <= level; ++l) {
    std::vector<const FrameRecord*> chosen;
    int enemies = 0;
    for (const FrameRecord& r : records) {
      if (r.level == l && r.phase == bench::PlayPhase::IkMoment) {
        chosen.push_back(&r);
        enemies = r.enemies;
      }
    }
    const std::string name = "IK, level " + std::to_string(l) + " (" + std::to_string(enemies) + " en.)";
    Report(name.c_str(), chosen);
  }
  std::printf("peak resident memory: %.1f MiB\n",
              static_cast<double>(bench::PeakResidentBytes()) / (1024.0 * 1024.0));
  return 0;
}
