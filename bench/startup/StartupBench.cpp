// The game's start-up against a bare SDL2 + GLES3 program, run side by side: the two programs in turn, a
// pair at a time, so a machine that speeds up or slows down moves both. Per screen size it reports medians
// of
//   first frame: from just before the process is spawned to the moment its "first frame finished" line
//                arrives on its standard error (the game prints it once its first frame is drawn and the
//                GL queue has finished it; the bare program once its clear has been read back);
//   wall:        from the spawn to the reaped exit of `--headless --render --frames 1`;
//   peak memory: the child's maximum resident set, as the kernel accounts it at exit;
//   cpu:         the child's user and system time, all threads;
// and the median of the per-pair ratios (game / bare) with their spread.
//
// With several --game programs (a build before a change and after it) each round runs every game followed
// by a bare run, and the later games are also compared with the first, round by round.
//
//   bench_startup [--runs N] [--screen WxH@DPI ...] [--game PATH ...] [--bare PATH]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kMarker = "first frame finished";

struct RunResult {
  double firstFrameMs = 0.0;
  double wallMs = 0.0;
  double cpuMs = 0.0;
  double peakMiB = 0.0;
};

using Clock = std::chrono::steady_clock;

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Runs `argv` with standard output thrown away and standard error read here; nullopt (with `error` set)
// when it could not be started, exited with a failure, or never printed the marker.
std::optional<RunResult> RunOnce(const std::vector<std::string>& argv, std::string& error) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    error = "cannot start " + argv[0] + ": " + std::strerror(spawned);
    return std::nullopt;
  }

  // Read to the end, so a chatty child never blocks on a full pipe; the marker is searched for across
  // reads, and only its first arrival counts.
  std::optional<Clock::time_point> marked;
  std::string pending;
  std::string tail;  // the last lines, to say why a run failed
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    if (!marked && pending.find(kMarker) != std::string::npos) marked = Clock::now();
    if (const std::size_t lastLine = pending.rfind('\n'); lastLine != std::string::npos) {
      tail = pending.substr(0, lastLine + 1);
      // Keep what could still be the start of a marker split across reads.
      pending.erase(0, lastLine + 1);
    }
  }
  close(pipeEnds[0]);

  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const Clock::time_point end = Clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = argv[0] + " failed (status " + std::to_string(status) +
            "): " + tail.substr(tail.size() > 400 ? tail.size() - 400 : 0);
    return std::nullopt;
  }
  if (!marked) {
    error = argv[0] + " never printed \"" + kMarker + "\"";
    return std::nullopt;
  }
  RunResult result;
  result.firstFrameMs = MillisecondsBetween(start, *marked);
  result.wallMs = MillisecondsBetween(start, end);
  result.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // the kernel counts KiB
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
  result.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
  return result;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct Figure {
  const char* name;
  const char* unit;
  double RunResult::*field;
  double goal;  // the ratio to stay under; 0 for none
};

constexpr Figure kFigures[] = {
    {"first frame", "ms", &RunResult::firstFrameMs, 1.5},
    {"wall", "ms", &RunResult::wallMs, 2.0},
    {"peak memory", "MiB", &RunResult::peakMiB, 1.5},
    // Less moved by a busy machine than the wall clock: what the processes' threads ran, all together.
    {"cpu", "ms", &RunResult::cpuMs, 0.0},
};

double PairRatio(double a, double b) {
  return a / std::max(b, 1e-9);
}

// One program's figures against the bare runs of the same rounds, and, for a second game, against the
// first game of the same rounds (after / before).
void Report(const std::string& label, const std::vector<RunResult>& game, const std::vector<RunResult>& bare,
            const std::vector<RunResult>* first) {
  std::printf("%s\n", label.c_str());
  std::printf("  %-12s %12s %12s %8s %16s %-12s%s\n", "", "game", "bare", "ratio", "ratio min..max", "goal",
              first ? "  vs the first game" : "");
  for (const Figure& f : kFigures) {
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> ratios;
    std::vector<double> againstFirst;
    for (std::size_t i = 0; i < game.size(); ++i) {
      a.push_back(game[i].*f.field);
      b.push_back(bare[i].*f.field);
      ratios.push_back(PairRatio(game[i].*f.field, bare[i].*f.field));
      if (first) againstFirst.push_back(PairRatio(game[i].*f.field, (*first)[i].*f.field));
    }
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    const double ratio = Median(ratios);
    std::printf("  %-12s %9.1f %-3s%9.1f %-3s%7.2fx %7.2f..%-7.2f ", f.name, Median(a), f.unit, Median(b),
                f.unit, ratio, *low, *high);
    if (f.goal > 0.0) {
      std::printf("<=%.1fx %-7s", f.goal, ratio <= f.goal ? "met" : "not met");
    } else {
      std::printf("%-14s", "");
    }
    if (first) std::printf(" %7.2fx", Median(againstFirst));
    std::printf("\n");
  }
}

bool ParseInt(const char* text, int& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end || value < 1 || value > 1000) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 11;
  std::vector<std::string> screens;
  std::vector<std::string> games;
  std::string bare = SLOWSTRIKE_BARE_PATH;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    const bool hasValue = i + 1 < argc;
    if (flag == "--runs" && hasValue && ParseInt(argv[i + 1], runs)) {
      ++i;
    } else if (flag == "--screen" && hasValue) {
      screens.emplace_back(argv[++i]);
    } else if (flag == "--game" && hasValue) {
      games.emplace_back(argv[++i]);
    } else if (flag == "--bare" && hasValue) {
      bare = argv[++i];
    } else {
      std::fprintf(
          stderr, "usage: bench_startup [--runs N] [--screen WxH@DPI ...] [--game PATH ...] [--bare PATH]\n");
      return 2;
    }
  }
  if (screens.empty()) screens = {"1080x2340@400", "540x1170@200"};
  if (games.empty()) games = {SLOWSTRIKE_GAME_PATH};

  // A data folder for each game, kept over its runs: after the warm-up each run starts as a returning
  // player's does.
  std::vector<std::string> folders;
  for (std::size_t g = 0; g < games.size(); ++g) {
    char folder[] = "/tmp/bench_startup.XXXXXX";
    if (!mkdtemp(folder)) {
      std::fprintf(stderr, "bench_startup: no temporary folder: %s\n", std::strerror(errno));
      return 1;
    }
    folders.emplace_back(folder);
  }
  int status = 0;
  for (const std::string& screen : screens) {
    const std::string size = screen.substr(0, screen.find('@'));
    const std::vector<std::string> bareArgs = {bare, size};
    // Per game, its runs and the bare run that followed each.
    std::vector<std::vector<RunResult>> gameRuns(games.size());
    std::vector<std::vector<RunResult>> bareRuns(games.size());
    std::string error;
    // The first round warms the page cache and the driver's shader cache and is not counted.
    for (int round = 0; round <= runs && error.empty(); ++round) {
      for (std::size_t g = 0; g < games.size() && error.empty(); ++g) {
        const std::vector<std::string> gameArgs = {games[g],   "--headless", "--render",   "--frames", "1",
                                                   "--screen", screen,       "--data-dir", folders[g]};
        const auto played = RunOnce(gameArgs, error);
        const auto floor = played ? RunOnce(bareArgs, error) : std::nullopt;
        if (!played || !floor || round == 0) continue;
        gameRuns[g].push_back(*played);
        bareRuns[g].push_back(*floor);
      }
    }
    if (!error.empty()) {
      std::fprintf(stderr, "bench_startup: %s\n", error.c_str());
      status = 1;
      break;
    }
    std::printf("\nscreen %s, %d rounds\n", screen.c_str(), runs);
    for (std::size_t g = 0; g < games.size(); ++g)
      Report(games[g], gameRuns[g], bareRuns[g], g > 0 ? &gameRuns[0] : nullptr);
  }
  for (const std::string& folder : folders) std::filesystem::remove_all(folder);
  return status;
}
