/*
 * Formats log lines, writes them to the enabled outputs and passes them to listeners. The writing
 * methods all end in Write, which prints under a single lock and then either calls the listeners
 * directly, on the main thread, or queues the line for DeliverPending. Listeners are copied under
 * the lock and called after it is released. BindMainThread therefore decides which thread's lines
 * are delivered at once.
 */
#include "platform/core/Log.h"

#include <cxxabi.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <execinfo.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <vector>

namespace platform {

namespace {

// Owns its text, because Write receives only a view, which may be gone by the time a queued line
// is delivered.
struct Pending {
  std::string message;
  std::string stackTrace;
  LogType type;
};

struct LogState {
  std::mutex mutex;  // guards everything below
  std::FILE* file = nullptr;
  bool echo = true;
  // Until BindMainThread is called, this is whichever thread first used the log, since the state
  // is built on first use.
  std::thread::id mainThread = std::this_thread::get_id();
  // Ordered by id, and ids only grow, so listeners are called in the order they were added.
  std::map<int, Log::Listener> listeners;
  int nextId = 1;
  std::vector<Pending> pending;
};

LogState& State() {
  static LogState* state = new LogState();  // never destroyed: logging may happen during static teardown
  return *state;
}

const char* Prefix(LogType type) {
  switch (type) {
    case LogType::Error:
      return "error: ";
    case LogType::Assert:
      return "assert: ";
    case LogType::Warning:
      return "warning: ";
    case LogType::Exception:
      return "exception: ";
    case LogType::Log:
      break;
  }
  return "";
}

void Deliver(const std::vector<Log::Listener>& listeners, const Pending& line) {
  for (const auto& listener : listeners) {
    try {
      listener(line.message, line.stackTrace, line.type);
    } catch (...) {
      // A failing listener must not silence the others or recurse into the log.
    }
  }
}

// The caller must hold the mutex. Working on a copy lets a listener add or remove listeners while
// lines are being delivered, but one removed after the copy was made can still be called from it.
std::vector<Log::Listener> SnapshotListeners(LogState& st) {
  std::vector<Log::Listener> copy;
  copy.reserve(st.listeners.size());
  for (auto& [id, listener] : st.listeners) copy.push_back(listener);
  return copy;
}

}  // namespace

const char* ToString(LogType type) {
  switch (type) {
    case LogType::Error:
      return "Error";
    case LogType::Assert:
      return "Assert";
    case LogType::Warning:
      return "Warning";
    case LogType::Log:
      return "Log";
    case LogType::Exception:
      return "Exception";
  }
  return "Log";
}

void Log::Info(std::string_view message) {
  Write(LogType::Log, message);
}
void Log::Warning(std::string_view message) {
  Write(LogType::Warning, message);
}
void Log::Error(std::string_view message) {
  Write(LogType::Error, message);
}
void Log::Assert(std::string_view message) {
  Write(LogType::Assert, message);
}

// The type name is that of the object actually thrown, since typeid looks through the reference. A
// std::runtime_error("bad") with where "load" becomes "std::runtime_error: bad (in load)".
void Log::Exception(const std::exception& error, std::string_view where) {
  int status = 0;
  const char* raw = typeid(error).name();
  // The demangler allocates its result with malloc, hence the free deleter. On failure the mangled
  // name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status),
                                                   std::free);
  std::string message = status == 0 && demangled ? demangled.get() : raw;
  message += ": ";
  message += error.what();
  if (!where.empty()) {
    message += " (in ";
    message += where;
    message += ")";
  }
  // With backtrace, the two skipped frames are CaptureStackTrace and this method, so the trace
  // starts at the caller unless either was inlined.
  Write(LogType::Exception, message, CaptureStackTrace(2));
}

void Log::Exception(std::string_view message, std::string stackTrace) {
  Write(LogType::Exception, message, std::move(stackTrace));
}

void Log::Write(LogType type, std::string_view message, std::string stackTrace) {
  auto& st = State();
  Pending line{std::string(message), std::move(stackTrace), type};
  std::vector<Listener> listeners;
  {
    // Held across both prints and the queueing, so lines from different threads appear in the same
    // order in each output.
    std::lock_guard lock(st.mutex);
    const char* prefix = Prefix(type);
    if (st.echo || type == LogType::Exception || type == LogType::Error || type == LogType::Assert) {
      std::fprintf(stderr, "%s%s\n", prefix, line.message.c_str());
    }
    if (st.file) {
      std::fprintf(st.file, "%s%s\n", prefix, line.message.c_str());
      if (!line.stackTrace.empty()) std::fprintf(st.file, "%s", line.stackTrace.c_str());
      // Flushed on every line, so a crash right afterwards does not lose it in the stdio buffer.
      std::fflush(st.file);
    }
    if (std::this_thread::get_id() != st.mainThread) {
      // The line is moved away here, so this has to follow the prints that read it.
      st.pending.push_back(std::move(line));
      return;
    }
    listeners = SnapshotListeners(st);
  }
  // Called without the lock so a listener may log.
  Deliver(listeners, line);
}

int Log::AddListener(Listener listener) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  // Ids start at 1 and are not reused, so removing the same id twice cannot hit a newer listener.
  int id = st.nextId++;
  st.listeners.emplace(id, std::move(listener));
  return id;
}

void Log::RemoveListener(int id) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  st.listeners.erase(id);
}

bool Log::SetFile(const std::string& path) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  // The old file is closed before the new one is tried, so a failed open leaves file output off
  // rather than going back to the previous file.
  if (st.file) std::fclose(st.file);
  st.file = nullptr;
  if (path.empty()) return true;
  st.file = std::fopen(path.c_str(), "a");
  return st.file != nullptr;
}

void Log::SetEchoToStderr(bool echo) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  st.echo = echo;
}

void Log::BindMainThread() {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  st.mainThread = std::this_thread::get_id();
}

void Log::DeliverPending() {
  auto& st = State();
  std::vector<Pending> lines;
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(st.mutex);
    if (st.pending.empty()) return;
    // Swapping takes the whole batch and frees the lock before any listener runs. Lines queued
    // during delivery wait for the next call, and each batch goes to the listeners registered now,
    // not to those present when the line was written.
    lines.swap(st.pending);
    listeners = SnapshotListeners(st);
  }
  for (const auto& line : lines) Deliver(listeners, line);
}

#if defined(__EMSCRIPTEN__)
// The browser has no execinfo; the JavaScript engine's stack names the wasm functions instead.
std::string Log::CaptureStackTrace(int skip) {
  // A first call without a buffer only asks for the size needed; the second fills it.
  const int size = emscripten_get_callstack(EM_LOG_C_STACK, nullptr, 0);
  if (size <= 0) return {};
  std::string stack(static_cast<std::size_t>(size), '\0');
  emscripten_get_callstack(EM_LOG_C_STACK, stack.data(), size);
  std::string out;
  std::size_t start = 0;
  for (int line = 0; start < stack.size() && stack[start] != '\0'; ++line) {
    // A line ends at a newline, else at the terminating null, else at the end of the buffer.
    // Skipped lines still advance the count and the start.
    std::size_t end = stack.find('\n', start);
    if (end == std::string::npos) end = stack.find('\0', start);
    if (end == std::string::npos) end = stack.size();
    if (line >= skip) out += "  at " + stack.substr(start, end - start) + '\n';
    start = end + 1;
  }
  return out;
}
#else
std::string Log::CaptureStackTrace(int skip) {
  // Deeper stacks are cut at 48 frames, losing the outermost callers.
  void* frames[48];
  int count = backtrace(frames, 48);
  // The symbol array and its strings are one malloc block, so a single free releases both. If it
  // is null the loop does not run and the trace is empty.
  std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
  std::string out;
  for (int i = skip; i < count && symbols; ++i) {
    std::string entry = symbols.get()[i];
    // Entries look like "binary(mangled+0x12) [0xaddr]"; demangle the function part when there is one.
    auto open = entry.find('(');
    auto plus = entry.find('+', open);
    // In "app(_Z3runv+0x12)" open is 3 and plus is 11, so the seven characters between them
    // demangle to "run()". In "app(+0x12)" nothing lies between them and the entry is kept whole.
    if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
      std::string mangled = entry.substr(open + 1, plus - open - 1);
      int status = 0;
      std::unique_ptr<char, void (*)(void*)> name(
          abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
      if (status == 0 && name) entry = name.get();
    }
    out += "  at ";
    out += entry;
    out += '\n';
  }
  return out;
}
#endif

}  // namespace platform
