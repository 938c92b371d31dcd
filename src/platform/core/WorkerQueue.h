#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// One background thread that runs tasks in the order they were queued. Started on the first task; the
// destructor finishes what is queued and joins. Results go back to the main thread through MainThread::Post.
class WorkerQueue {
 public:
  WorkerQueue() = default;
  ~WorkerQueue();
  WorkerQueue(const WorkerQueue&) = delete;
  WorkerQueue& operator=(const WorkerQueue&) = delete;

  void Enqueue(std::function<void()> task);
  // Blocks until every task queued so far has run.
  void WaitIdle();

 private:
  void Run();

  std::mutex _mutex;
  std::condition_variable _wake;
  std::condition_variable _idle;
  std::deque<std::function<void()>> _tasks;
  int _pending = 0;
  bool _stop = false;
  std::thread _thread;
};

}  // namespace platform
