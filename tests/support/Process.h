#pragma once

#include <string>
#include <vector>

namespace test {

struct ProcessResult {
  int status = -1;     // exit status, or -1 when it did not exit normally
  std::string output;  // standard output and standard error together
};

// Runs a program with arguments (no shell) and waits for it.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args);

}  // namespace test
