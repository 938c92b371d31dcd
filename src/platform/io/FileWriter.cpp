/*
 * Runs file writes in the background. Write and AppendLine pack their arguments into a Job for one
 * shared worker queue; RunJob carries it out there and posts the result to the main thread.
 */
#include "platform/io/FileWriter.h"

#include <cstdio>

#include "platform/core/MainThread.h"
#include "platform/core/WorkerQueue.h"
#include "platform/io/PersistentData.h"

namespace platform {

namespace {

struct Job {
  std::filesystem::path file;
  std::string content;
  bool append = false;
  FileWriter::Done done;
};

// Writes one job; the outcome goes back to the main thread.
void RunJob(Job& job) {
  std::string error;
  try {
    if (job.append) {
      std::filesystem::create_directories(job.file.parent_path());
      std::FILE* f = std::fopen(job.file.c_str(), "ab");
      if (!f) throw std::runtime_error("cannot open " + job.file.string());
      const bool ok = std::fwrite(job.content.data(), 1, job.content.size(), f) == job.content.size();
      // Closing flushes buffered bytes, so its failure counts as a failed write. It is tested
      // first so that the file is closed even after a short write.
      if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + job.file.string());
      // AtomicFile::Write does this itself; an append bypasses it.
      PersistentData::Persist();
    } else {
      AtomicFile::Write(job.file, job.content);
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (job.done) MainThread::Post([done = std::move(job.done), error] { done(error); });
}

WorkerQueue& TheWorker() {
  static WorkerQueue worker;
  return worker;
}

void Enqueue(Job job) {
  // The shared pointer lets the const lambda hand RunJob a modifiable Job, and copying the task
  // does not copy the content.
  TheWorker().Enqueue([job = std::make_shared<Job>(std::move(job))] { RunJob(*job); });
}

}  // namespace

void FileWriter::Write(std::filesystem::path file, std::string content, Done done) {
  Enqueue(Job{std::move(file), std::move(content), false, std::move(done)});
}

void FileWriter::AppendLine(std::filesystem::path file, std::string line, Done done) {
  line += '\n';
  Enqueue(Job{std::move(file), std::move(line), true, std::move(done)});
}

void FileWriter::Flush() {
  TheWorker().WaitIdle();
}

}  // namespace platform
