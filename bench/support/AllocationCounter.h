#pragma once

#include <cstdint>
#include <string>

namespace bench {

// Heap allocations made by this program so far, counted wherever they come from: malloc, calloc, realloc,
// the aligned forms and operator new. Linking `AllocationCounter.cpp` into a program interposes the C
// allocator (under AddressSanitizer, which owns malloc, its allocation hooks are used instead).
struct AllocationCount {
  std::uint64_t ours = 0;    // called from the program itself, Bullet, the C and C++ runtimes or FreeType
  std::uint64_t driver = 0;  // called from any other library: the GL driver, SDL, the windowing system
  std::uint64_t bytes = 0;   // requested by both

  std::uint64_t total() const { return ours + driver; }
  AllocationCount operator-(const AllocationCount& earlier) const {
    return {ours - earlier.ours, driver - earlier.driver, bytes - earlier.bytes};
  }
};

// Every thread's allocations, all sources together.
std::uint64_t Allocations();
// Every thread's allocations by caller. Under AddressSanitizer the caller is unknown and all count as ours.
AllocationCount AllocationsByCaller();
// The calling thread's allocations only (the frame loop's thread, without the driver's workers).
AllocationCount ThreadAllocations();
// Starts watching the calling thread: the call stack of its next allocation is kept, and later ones are
// only counted. Watching again forgets the kept stack. Cheap enough to call before every measured frame.
void WatchNextAllocation();
// The kept stack, one frame a line with function, file and line where they can be found; empty when the
// thread has not allocated since it was watched. Allocates, so call it after the measurement.
std::string WatchedAllocationStack();
// The largest resident set of the process so far, in bytes.
std::uint64_t PeakResidentBytes();

}  // namespace bench
