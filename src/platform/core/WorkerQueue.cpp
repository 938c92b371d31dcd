/*
 * Hands tasks to a single thread through a deque guarded by the mutex, while a separate count of
 * unfinished tasks tells waiters when all is done.
 */
#include "platform/core/WorkerQueue.h"

#include "platform/core/Log.h"

namespace platform {

WorkerQueue::~WorkerQueue() {
  {
    std::lock_guard lock(_mutex);
    _stop = true;
  }
  _wake.notify_all();
  if (_thread.joinable()) _thread.join();
}

void WorkerQueue::Enqueue(std::function<void()> task) {
  {
    std::lock_guard lock(_mutex);
    if (!_thread.joinable()) _thread = std::thread([this] { Run(); });
    _tasks.push_back(std::move(task));
    ++_pending;
  }
  _wake.notify_all();
}

// Not to be called from a task: its own count would keep it waiting for ever.
void WorkerQueue::WaitIdle() {
  std::unique_lock lock(_mutex);
  _idle.wait(lock, [this] { return _pending == 0; });
}

void WorkerQueue::Run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(_mutex);
      _wake.wait(lock, [this] { return _stop || !_tasks.empty(); });
      if (_tasks.empty()) return;  // stopping, and everything queued has run
      task = std::move(_tasks.front());
      _tasks.pop_front();
    }
    // Runs outside the lock, so a task may itself call Enqueue.
    try {
      task();
    } catch (const std::exception& e) {
      Log::Exception(e, "worker task");
    }
    {
      std::lock_guard lock(_mutex);
      --_pending;
    }
    _idle.notify_all();
  }
}

}  // namespace platform
