#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogType { Error, Assert, Warning, Log, Exception };

const char* ToString(LogType type);

// The engine log. Every line goes to standard error (and the log file when one is set) at once, from any
// thread. Listeners of the message event are called on the main thread only: lines written by other threads
// are queued and delivered by the Application at the start of the next frame.
class Log {
 public:
  using Listener =
      std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;

  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  static void Error(std::string_view message);
  static void Assert(std::string_view message);
  // An exception caught by the engine; the stack trace is taken at the catch site.
  static void Exception(const std::exception& error, std::string_view where = {});
  static void Exception(std::string_view message, std::string stackTrace);
  static void Write(LogType type, std::string_view message, std::string stackTrace = {});

  // Returns an id for RemoveListener.
  static int AddListener(Listener listener);
  static void RemoveListener(int id);

  // Mirror every line into this file (appending); empty path closes it. Returns false when it cannot be
  // opened.
  static bool SetFile(const std::string& path);
  // When off, only errors, asserts and exceptions reach standard error (tests keep quiet); listeners and the
  // log file still see every line.
  static void SetEchoToStderr(bool echo);

  // Marks the calling thread as the main thread (the Application does this).
  static void BindMainThread();
  // Delivers queued lines of other threads to the listeners; main thread only.
  static void DeliverPending();

  // The current call stack, one frame a line, demangled.
  static std::string CaptureStackTrace(int skip = 1);
};

}  // namespace platform
