#include "platform/io/FileWriter.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/core/MainThread.h"
#include "platform/io/PersistentData.h"

namespace platform {

namespace {

struct Job {
  std::filesystem::path file;
  std::string content;
  bool append = false;
  FileWriter::Done done;
};

class Worker {
 public:
  ~Worker() {
    {
      std::lock_guard lock(_mutex);
      _stop = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
  }

  void Enqueue(Job job) {
    {
      std::lock_guard lock(_mutex);
      if (!_thread.joinable()) _thread = std::thread([this] { Run(); });
      _jobs.push_back(std::move(job));
      ++_pending;
    }
    _wake.notify_all();
  }

  void Flush() {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return _pending == 0; });
  }

 private:
  void Run() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(_mutex);
        _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
        if (_jobs.empty()) return;
        job = std::move(_jobs.front());
        _jobs.pop_front();
      }
      std::string error;
      try {
        if (job.append) {
          std::filesystem::create_directories(job.file.parent_path());
          std::FILE* f = std::fopen(job.file.c_str(), "ab");
          if (!f) throw std::runtime_error("cannot open " + job.file.string());
          const bool ok = std::fwrite(job.content.data(), 1, job.content.size(), f) == job.content.size();
          if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + job.file.string());
        } else {
          AtomicFile::Write(job.file, job.content);
        }
      } catch (const std::exception& e) {
        error = e.what();
      }
      if (job.done) MainThread::Post([done = std::move(job.done), error] { done(error); });
      {
        std::lock_guard lock(_mutex);
        --_pending;
      }
      _idle.notify_all();
    }
  }

  std::mutex _mutex;
  std::condition_variable _wake;
  std::condition_variable _idle;
  std::deque<Job> _jobs;
  int _pending = 0;
  bool _stop = false;
  std::thread _thread;
};

Worker& TheWorker() {
  static Worker worker;
  return worker;
}

}  // namespace

void FileWriter::Write(std::filesystem::path file, std::string content, Done done) {
  TheWorker().Enqueue(Job{std::move(file), std::move(content), false, std::move(done)});
}

void FileWriter::AppendLine(std::filesystem::path file, std::string line, Done done) {
  line += '\n';
  TheWorker().Enqueue(Job{std::move(file), std::move(line), true, std::move(done)});
}

void FileWriter::Flush() {
  TheWorker().Flush();
}

}  // namespace platform
