#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace platform {

// Writes files on a worker thread, in the order asked, each atomically. The completion callback runs on the
// main thread (at the start of a later frame) with an empty error on success.
class FileWriter {
 public:
  using Done = std::function<void(const std::string& error)>;
  static void Write(std::filesystem::path file, std::string content, Done done = {});
  // Appends a line to a file (analytics logs); a line is never split by another write.
  static void AppendLine(std::filesystem::path file, std::string line, Done done = {});
  // Blocks until everything asked so far is on disk; callbacks still arrive through the main-thread queue.
  static void Flush();
};

}  // namespace platform
