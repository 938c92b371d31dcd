// Whole play frames of the shipped levels, run by the real frame loop on a fixed delta (1/60 s), headless,
// with or without offscreen rendering, while the autoplay bot plays: per phase of play (normal, IK moment,
// attack, ragdoll, replay) the frame time's p50 and p99, the heap allocations per frame (malloc, calloc,
// realloc, the aligned forms and operator new, counted apart for our code and the driver's), and the
// process's peak resident memory.
//
//   build/release/bench/game/bench_game [--render] [--levels N] [--autoplay MODE] [--screen WxH]
//                                       [--worst N] [--slices]
//
// The times leave out what the autoplay bot takes at the end of each frame; its allocations count.
//
// A frame that ends a level and builds the next counts as between levels, whatever the phase before it.
//
// --levels N stops after N finished level attempts (3 by default; 9 plays every level of the list once).
// --worst N lists the N slowest frames of play: level, phase, how far into the phase, the frame's start on
//   the monotonic clock (for a profile taken with `perf record -k CLOCK_MONOTONIC`, cut with `perf script
//   --time`) and where its time went, slice by slice of the frame loop; then the N slowest frames between
//   levels the same way.
// --slices adds, per phase, the mean time of each slice of the frame loop.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "AllocationCounter.h"
#include "FrameBreakdown.h"
#include "PlayedGame.h"
#include "core/Data.h"

namespace {

struct FrameRecord {
  bench::PlayPhase phase;
  int level;
  int enemies;
  int intoPhase;  // frames since the phase began (0: its first frame)
  int frame;
  int fixedSteps;
  long preempted;  // involuntary context switches of the frame's thread: the machine's noise, not the game's
  double milliseconds;
  double startSeconds;  // on the monotonic clock
  bench::AllocationCount allocations;
  bench::SliceTimes slices;
};

struct Arguments {
  bench::PlayedGame::Options game;
  int levels = 3;
  int maxFrames = 60 * 60 * 10;
  int worst = 0;
  bool slices = false;
};

bool Parse(int argc, char** argv, Arguments& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--render") {
      args.game.render = true;
    } else if (arg == "--levels" && hasValue) {
      args.levels = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--worst" && hasValue) {
      args.worst = std::max(0, std::atoi(argv[++i]));
    } else if (arg == "--slices") {
      args.slices = true;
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

long InvoluntarySwitches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nivcsw;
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
  std::vector<double> unpreempted;
  double ours = 0, driver = 0, bytes = 0;
  int allocating = 0;
  for (const FrameRecord* f : frames) {
    times.push_back(f->milliseconds);
    if (f->preempted == 0) unpreempted.push_back(f->milliseconds);
    ours += static_cast<double>(f->allocations.ours);
    driver += static_cast<double>(f->allocations.driver);
    bytes += static_cast<double>(f->allocations.bytes);
    allocating += f->allocations.ours > 0;
  }
  const auto n = static_cast<double>(frames.size());
  const double unpreemptedMax =
      unpreempted.empty() ? 0.0 : *std::max_element(unpreempted.begin(), unpreempted.end());
  std::printf("%-22s %6zu %9.3f %9.3f %9.3f %9.3f %9.3f %10.2f %10.2f %10.0f %8d\n", name, frames.size(),
              Percentile(times, 0.5), Percentile(times, 0.99), *std::max_element(times.begin(), times.end()),
              Percentile(unpreempted, 0.99), unpreemptedMax, ours / n, driver / n, bytes / n, allocating);
}

// The mean of each slice of the frame loop over these frames, the slices under 5 us left out.
void ReportSlices(const char* name, const std::vector<const FrameRecord*>& frames) {
  if (frames.empty()) return;
  std::printf("%-22s", name);
  for (std::size_t s = 0; s < bench::kFrameSlices; ++s) {
    double sum = 0;
    for (const FrameRecord* f : frames) sum += f->slices[s];
    const double mean = sum / static_cast<double>(frames.size());
    if (mean >= 0.005) std::printf(" %s %.3f", bench::SliceName(static_cast<bench::FrameSlice>(s)), mean);
  }
  std::printf("\n");
}

// The `count` slowest of `frames`, under `title`, one line each.
void ReportWorst(const char* title, const std::vector<const FrameRecord*>& frames, int count,
                 const std::vector<std::string>& names) {
  std::vector<const FrameRecord*> worst = frames;
  const auto n = std::min(worst.size(), static_cast<std::size_t>(count));
  std::partial_sort(
      worst.begin(), worst.begin() + static_cast<std::ptrdiff_t>(n), worst.end(),
      [](const FrameRecord* a, const FrameRecord* b) { return a->milliseconds > b->milliseconds; });
  std::printf(
      "\n%s: frame, level, phase +frames into it, ms, start s (monotonic), fixed steps, "
      "slices >= 0.05 ms, allocations ours, times the thread was preempted\n",
      title);
  for (std::size_t i = 0; i < n; ++i) {
    const FrameRecord& f = *worst[i];
    std::printf("%6d %-9s %-14s +%-4d %7.3f %14.6f %3d ", f.frame,
                names[static_cast<std::size_t>(f.level)].c_str(), bench::PhaseName(f.phase), f.intoPhase,
                f.milliseconds, f.startSeconds, f.fixedSteps);
    for (std::size_t s = 0; s < bench::kFrameSlices; ++s) {
      if (f.slices[s] >= 0.05f)
        std::printf(" %s %.2f", bench::SliceName(static_cast<bench::FrameSlice>(s)), f.slices[s]);
    }
    std::printf("  [%llu allocs]", static_cast<unsigned long long>(f.allocations.ours));
    if (f.preempted > 0) std::printf(" [preempted %ld]", f.preempted);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!Parse(argc, argv, args)) return 2;
  args.game.folderName = "slowstrike-bench-game";
  bench::PlayedGame game(args.game);
  bench::FrameBreakdown breakdown(game.app());

  std::vector<FrameRecord> records;
  records.reserve(static_cast<std::size_t>(args.maxFrames));
  std::vector<std::string> levelNames{""};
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
      levelNames.push_back(playing->name);
    }
    if (finished >= args.levels) break;
    bench::PlayPhase phase = tracker.Next(playing);
    const int enemies = playing ? static_cast<int>(playing->enemies.size()) : 0;
    const bool samePhase = !records.empty() && records.back().phase == phase && records.back().level == level;
    const int intoPhase = samePhase ? records.back().intoPhase + 1 : 0;
    const bench::AllocationCount before = bench::AllocationsByCaller();
    const long switches = InvoluntarySwitches();
    const auto start = std::chrono::steady_clock::now();
    breakdown.BeginFrame();
    game.Frame();
    bench::SliceTimes slices = breakdown.EndFrame();
    const auto end = std::chrono::steady_clock::now();
    const bench::AllocationCount made = bench::AllocationsByCaller() - before;
    const long preempted = InvoluntarySwitches() - switches;
    const double milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    // The frame that ends a level and builds the next belongs to neither.
    if (game.level() != playing) phase = bench::PlayPhase::Other;
    const double bot = game.botMilliseconds();
    slices[static_cast<std::size_t>(bench::FrameSlice::Program)] -= static_cast<float>(bot);
    records.push_back({phase, level, enemies, intoPhase, frame, breakdown.fixedSteps(), preempted,
                       milliseconds - bot, std::chrono::duration<double>(start.time_since_epoch()).count(),
                       made, slices});
  }

  std::printf("bench_game: %zu frames, %d level attempts finished, %s, autoplay %s\n", records.size(),
              finished, args.game.render ? "rendered offscreen" : "not rendered", args.game.autoplay.c_str());
  // "np": the frames the kernel did not preempt, the game's own spikes without the machine's.
  std::printf("%-22s %6s %9s %9s %9s %9s %9s %10s %10s %10s %8s\n", "phase", "frames", "p50 ms", "p99 ms",
              "max ms", "p99 np", "max np", "ours/frm", "driver/frm", "bytes/frm", "alloc'ing");
  // The first seconds of each level load and warm up; steady play is what the phases measure.
  constexpr int kSettleFrames = 30;
  std::vector<const FrameRecord*> played;
  std::vector<const FrameRecord*> between;
  for (std::size_t i = 0, intoLevel = 0; i < records.size(); ++i) {
    intoLevel = i > 0 && records[i].level == records[i - 1].level ? intoLevel + 1 : 0;
    if (records[i].phase == bench::PlayPhase::Other)
      between.push_back(&records[i]);
    else if (intoLevel >= kSettleFrames)
      played.push_back(&records[i]);
  }
  const auto select = [&](auto&& keep) {
    std::vector<const FrameRecord*> chosen;
    for (const FrameRecord* r : played) {
      if (keep(*r)) chosen.push_back(r);
    }
    return chosen;
  };
  const auto inPhase = [&](bench::PlayPhase phase) {
    return select([phase](const FrameRecord& r) { return r.phase == phase; });
  };
  Report(bench::PhaseName(bench::PlayPhase::Other), between);
  for (int p = 1; p < bench::kPlayPhases; ++p)
    Report(bench::PhaseName(static_cast<bench::PlayPhase>(p)), inPhase(static_cast<bench::PlayPhase>(p)));
  // The IK moment, the ragdoll and the replay again, for each level attempt, with its number of enemies.
  for (int l = 1; l <= level; ++l) {
    for (const bench::PlayPhase phase :
         {bench::PlayPhase::IkMoment, bench::PlayPhase::Ragdoll, bench::PlayPhase::Replay}) {
      const auto chosen = select([&](const FrameRecord& r) { return r.level == l && r.phase == phase; });
      if (chosen.empty()) continue;
      const char* label = phase == bench::PlayPhase::IkMoment  ? "IK "
                          : phase == bench::PlayPhase::Ragdoll ? "ragdoll "
                                                               : "replay ";
      const std::string name = label + levelNames[static_cast<std::size_t>(l)] + " (" +
                               std::to_string(chosen.front()->enemies) + ")";
      Report(name.c_str(), chosen);
    }
  }
  std::printf("peak resident memory: %.1f MiB\n",
              static_cast<double>(bench::PeakResidentBytes()) / (1024.0 * 1024.0));
  if (args.slices) {
    std::printf("\nmean ms per slice of the frame loop\n");
    for (int p = 1; p < bench::kPlayPhases; ++p)
      ReportSlices(bench::PhaseName(static_cast<bench::PlayPhase>(p)),
                   inPhase(static_cast<bench::PlayPhase>(p)));
  }
  if (args.worst > 0) {
    ReportWorst("worst frames of play", played, args.worst, levelNames);
    // Their level is the one that ended.
    ReportWorst("worst frames between levels", between, args.worst, levelNames);
  }
  return 0;
}
