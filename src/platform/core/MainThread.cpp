/*
 * Keeps a mutex-guarded list of tasks that Post appends to and Drain empties.
 */
#include "platform/core/MainThread.h"

#include <mutex>
#include <vector>

#include "platform/core/Log.h"

namespace platform {

namespace {
std::mutex gMutex;
std::vector<std::function<void()>> gTasks;
}  // namespace

void MainThread::Post(std::function<void()> task) {
  std::lock_guard lock(gMutex);
  gTasks.push_back(std::move(task));
}

void MainThread::Drain() {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(gMutex);
    // Tasks run without the lock, so a task may call Post; what it posts waits for the next Drain.
    tasks.swap(gTasks);
  }
  for (auto& task : tasks) {
    try {
      task();
    } catch (const std::exception& e) {
      Log::Exception(e, "main-thread task");
    }
  }
}

}  // namespace platform
