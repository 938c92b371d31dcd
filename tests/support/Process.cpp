/*
 * Runs a child program with its standard output and standard error joined in one pipe, and returns
 * its exit status and text. The constructor starts the child, WaitForOutput and Wait collect the
 * pipe into _text, and Wait also reaps the child. A positive _pid means the child has not been
 * reaped yet.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

extern char** environ;

namespace test {

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args) {
  return RunningProcess(program, args).Wait();
}

RunningProcess::RunningProcess(const std::string& program, const std::vector<std::string>& args) {
  int pipeFds[2];
  // Close-on-exec, so a program started at the same time from another thread does not hold this pipe open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end, or reading would never reach the end of the output.
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    return;
  }
  _pid = pid;
  _output = pipeFds[0];
}

RunningProcess::~RunningProcess() {
  if (_pid > 0) {
    // Wait follows the kill so that the child is reaped and the pipe closed.
    kill(_pid, SIGKILL);
    Wait();
  }
}

bool RunningProcess::ReadMore() {
  std::array<char, 4096> buffer;
  const ssize_t n = _output >= 0 ? read(_output, buffer.data(), buffer.size()) : 0;
  if (n <= 0) return false;
  _text.append(buffer.data(), static_cast<size_t>(n));
  return true;
}

bool RunningProcess::WaitForOutput(const std::string& text) {
  // Searches everything read so far, so text that arrived earlier also counts.
  while (_text.find(text) == std::string::npos) {
    if (!ReadMore()) return false;
  }
  return true;
}

void RunningProcess::Signal(int signal) const {
  if (_pid > 0) kill(_pid, signal);
}

ProcessResult RunningProcess::Wait() {
  ProcessResult result;
  if (_pid <= 0) return result;
  // Reading comes before waitpid because a child blocked on a full pipe would never exit.
  while (ReadMore()) {
  }
  close(_output);
  _output = -1;
  int status = 0;
  waitpid(_pid, &status, 0);
  _pid = -1;
  // A child ended by a signal has no exit code and reports -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.output = std::move(_text);
  return result;
}

}  // namespace test
