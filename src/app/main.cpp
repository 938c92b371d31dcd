/*
 * Parses the arguments after the program name and runs the game; a bad command line prints its
 * reason and returns 2.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/Boot.h"
#include "app/CommandLine.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  AppOptions options;
  std::string error;
  if (!ParseCommandLine(args, options, error)) {
    std::fprintf(stderr, "slowstrike: %s\n", error.c_str());
    return 2;
  }
  return RunGame(options);
}
