// Counts the heap allocations of each thread: the benchmark binary that links
// alloc_counter.cpp replaces the global operator new and the C allocator's entry points,
// so a frame's allocations are the difference of two readings on the frame loop. Bench
// and test binaries only.
#pragma once

#include <cstdint>

namespace Terrace::Bench {

// Allocations (operator new of any form, malloc and its kin) made by this thread so far.
uint64_t ThreadAllocations();

}  // namespace Terrace::Bench
