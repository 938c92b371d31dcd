#pragma once

#include <cstdint>

namespace bench {

// Heap allocations made by this program so far. Linking the `bench_support` target replaces the global
// operator new with one that counts.
std::uint64_t Allocations();

}  // namespace bench
