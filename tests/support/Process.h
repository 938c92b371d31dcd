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

// A program started without waiting, so that a test can signal it; its output is collected by Wait.
class RunningProcess {
 public:
  RunningProcess(const std::string& program, const std::vector<std::string>& args);
  ~RunningProcess();  // kills a process that was never waited for
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;

  bool started() const { return _pid > 0; }
  // Reads the output until `text` appears or the process closes it; true when it appeared.
  bool WaitForOutput(const std::string& text);
  void Signal(int signal) const;
  ProcessResult Wait();

 private:
  bool ReadMore();

  int _pid = -1;
  int _output = -1;
  std::string _text;
};

}  // namespace test
