#pragma once
// Counts heap allocations made by anything in the process (the C library's
// malloc family and every form of operator new) while a window is open. The hooks
// replace the allocator for the whole process, plug-in modules loaded with dlopen
// included; outside a window they only forward.
#include <cstdint>

namespace bench {

struct AllocationCounts {
    std::uint64_t allocations = 0; // malloc, calloc, realloc, aligned forms, operator new
    std::uint64_t releases = 0;    // free and operator delete of a non-null pointer
};

// Opens a counting window, closing any open one first.
void StartCountingAllocations();
AllocationCounts StopCountingAllocations();

// True when the hooks really stand in front of the C library: a calloc made
// inside a window must be seen.
bool AllocationHooksActive();

} // namespace bench
