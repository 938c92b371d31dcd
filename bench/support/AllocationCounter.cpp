#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <execinfo.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Counters {
  std::atomic<std::uint64_t> ours{0}, driver{0}, bytes{0};
};
Counters gAll;
thread_local std::uint64_t tOurs = 0, tDriver = 0, tBytes = 0;

// The watched thread's next allocation keeps its stack. The flag drops before the unwinder runs, so an
// allocation of the unwinder's own is counted and nothing more.
constexpr int kMaxStackFrames = 48;
thread_local bool tWatching = false;
thread_local int tStackDepth = 0;
thread_local void* tStack[kMaxStackFrames];

void Count(bool driver, std::size_t size) {
  (driver ? gAll.driver : gAll.ours).fetch_add(1, std::memory_order_relaxed);
  gAll.bytes.fetch_add(size, std::memory_order_relaxed);
  ++(driver ? tDriver : tOurs);
  tBytes += size;
  if (tWatching) {
    tWatching = false;
    tStackDepth = backtrace(tStack, kMaxStackFrames);
  }
}

struct StackFrame {
  std::string object;  // the file of the program or library that holds the code
  std::string offset;  // of the code in that file, as "0x..."
  std::string text;    // "function at file:line", or the object and offset when that cannot be had
};

// The main program's file, as addr2line must be given it (a child's /proc/self is the child).
std::string ProgramPath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

StackFrame LocateAddress(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {"", "", "?"};
  Dl_info self{};
  dladdr(reinterpret_cast<const void*>(&bench::WatchNextAllocation), &self);
  // The main program's name is whatever it was started as.
  StackFrame frame{info.dli_fbase == self.dli_fbase ? ProgramPath() : info.dli_fname, "", ""};
  char offset[32];
  std::snprintf(
      offset, sizeof offset, "0x%zx",
      static_cast<std::size_t>(static_cast<const char*>(address) - static_cast<const char*>(info.dli_fbase)));
  frame.offset = offset;
  frame.text = frame.object + "+" + offset + (info.dli_sname ? std::string(" ") + info.dli_sname : "");
  return frame;
}

// Names the frames of one object with a single addr2line run (loading a large program's debug
// information once); frames it cannot name keep their object and offset.
void NameFrames(std::vector<StackFrame*>& frames) {
  const std::string& object = frames.front()->object;
  if (object.empty() || object.find('\'') != std::string::npos) return;
  std::string command = "addr2line -C -f -p -e '" + object + "'";
  for (const StackFrame* frame : frames) command += " " + frame->offset;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return;
  char buffer[1024];
  for (StackFrame* frame : frames) {  // one line for each address, in order
    if (!std::fgets(buffer, sizeof buffer, pipe)) break;
    std::string text = buffer;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.rfind("??", 0) != 0) frame->text = text;
  }
  pclose(pipe);
}

// The counter's own frames and the sanitizer allocator's, which lie between an allocation and its caller.
bool IsAllocatorFrame(const StackFrame& frame) {
  return frame.object.find("libasan") != std::string::npos ||
         frame.text.find("AllocationCounter.cpp") != std::string::npos;
}

}  // namespace

namespace bench {

std::uint64_t Allocations() {
  return AllocationsByCaller().total();
}

AllocationCount AllocationsByCaller() {
  return {gAll.ours.load(std::memory_order_relaxed), gAll.driver.load(std::memory_order_relaxed),
          gAll.bytes.load(std::memory_order_relaxed)};
}

AllocationCount ThreadAllocations() {
  return {tOurs, tDriver, tBytes};
}

void WatchNextAllocation() {
  // The unwinder loads what it needs on its first use; that is done here, not inside a measurement.
  [[maybe_unused]] static const int warmed = [] {
    void* frame[1];
    return backtrace(frame, 1);
  }();
  tStackDepth = 0;
  tWatching = true;
}

std::string WatchedAllocationStack() {
  std::vector<StackFrame> frames;
  for (int i = 0; i < tStackDepth; ++i) {
    // A return address points past its call; one byte back lies in the call's line.
    frames.push_back(LocateAddress(static_cast<const char*>(tStack[i]) - (i > 0 ? 1 : 0)));
  }
  std::map<std::string, std::vector<StackFrame*>> byObject;
  for (StackFrame& frame : frames) byObject[frame.object].push_back(&frame);
  for (auto& [object, ofObject] : byObject) NameFrames(ofObject);

  std::string stack;
  bool atCaller = false;
  for (const StackFrame& frame : frames) {
    if (!atCaller && IsAllocatorFrame(frame)) continue;
    atCaller = true;
    if (frame.text.find("testing::internal") != std::string::npos) break;  // the test runner's frames
    stack += "  " + frame.text + "\n";
  }
  return stack;
}

std::uint64_t PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024u;  // Linux reports kibibytes
}

}  // namespace bench

#if defined(__SANITIZE_ADDRESS__)

// From the sanitizer runtime (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));

namespace {

void OnMalloc(const volatile void*, std::size_t size) {
  Count(false, size);
}
void OnFree(const volatile void*) {}

// Installed before main, so every allocation of the program's own run is seen.
[[maybe_unused]] const int gHooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);

}  // namespace

#else

#include <link.h>
#include <mutex>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {

// Which loaded object a caller's address lies in, remembered by address range: the first allocation from
// an object looks it up (dl_iterate_phdr allocates nothing), the rest find it in the table.
struct Range {
  std::uintptr_t begin, end;
  bool driver;
};
constexpr int kMaxRanges = 256;
Range gRanges[kMaxRanges];
std::atomic<int> gRangeCount{0};
std::mutex gRangeMutex;

// The program's own code and what it calls into directly count as ours; everything else (the GL stack,
// LLVM, SDL, X11 and their helpers) as the driver's.
bool IsOurs(const char* path) {
  if (!path || !*path) return true;  // the main program
  static const char* const ours[] = {"libBullet", "libLinearMath", "libstdc++",   "libc.so",
                                     "libm.so",   "libgcc_s",      "libfreetype", "ld-linux"};
  for (const char* name : ours) {
    if (std::strstr(path, name)) return true;
  }
  return false;
}

struct Lookup {
  std::uintptr_t address;
  Range found{0, 0, false};
};

int FindObject(dl_phdr_info* info, std::size_t, void* data) {
  auto& lookup = *static_cast<Lookup*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
    if (lookup.address >= begin && lookup.address < begin + segment.p_memsz) {
      lookup.found = {begin, begin + segment.p_memsz, !IsOurs(info->dlpi_name)};
      return 1;
    }
  }
  return 0;
}

bool FromDriver(const void* caller) {
  const auto address = reinterpret_cast<std::uintptr_t>(caller);
  const int known = gRangeCount.load(std::memory_order_acquire);
  for (int i = 0; i < known; ++i) {
    if (address >= gRanges[i].begin && address < gRanges[i].end) return gRanges[i].driver;
  }
  Lookup lookup{address};
  dl_iterate_phdr(FindObject, &lookup);
  if (lookup.found.end == 0) return false;
  std::lock_guard lock(gRangeMutex);
  const int count = gRangeCount.load(std::memory_order_relaxed);
  if (count < kMaxRanges) {
    gRanges[count] = lookup.found;
    gRangeCount.store(count + 1, std::memory_order_release);
  }
  return lookup.found.driver;
}

void* CountedNew(std::size_t size, const void* caller) {
  Count(FromDriver(caller), size);
  return __libc_malloc(size ? size : 1);
}

void* CountedAlignedNew(std::size_t size, std::align_val_t alignment, const void* caller) {
  Count(FromDriver(caller), size);
  return __libc_memalign(static_cast<std::size_t>(alignment), size ? size : 1);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  Count(FromDriver(__builtin_return_address(0)), size);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  Count(FromDriver(__builtin_return_address(0)), count * size);
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
  Count(FromDriver(__builtin_return_address(0)), size);
  return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
  Count(FromDriver(__builtin_return_address(0)), size);
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  Count(FromDriver(__builtin_return_address(0)), size);
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  Count(FromDriver(__builtin_return_address(0)), size);
  void* p = __libc_memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void free(void* p) {
  __libc_free(p);
}

}  // extern "C"

// operator new is replaced too, so that the caller seen is the code that asked, not libstdc++.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (void* p = CountedNew(size, __builtin_return_address(0))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = CountedNew(size, __builtin_return_address(0))) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return CountedNew(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return CountedNew(size, __builtin_return_address(0));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* p = CountedAlignedNew(size, alignment, __builtin_return_address(0))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  if (void* p = CountedAlignedNew(size, alignment, __builtin_return_address(0))) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  __libc_free(p);
}
void operator delete[](void* p) noexcept {
  __libc_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  __libc_free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  __libc_free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  __libc_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  __libc_free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  __libc_free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  __libc_free(p);
}
#pragma GCC diagnostic pop

#endif
