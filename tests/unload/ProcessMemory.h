#pragma once
// What a load/unload cycle could leave behind in the process, measured the same
// way on every platform; one source file per platform.
#include <cstddef>
#include <string>

struct ProcessMemory {
    std::size_t heapInUse = 0;      // bytes of live heap blocks, in every heap of the process
    std::size_t privateCommitted = 0; // committed private memory (Windows), resident memory elsewhere
    std::size_t workingSet = 0;     // pages of the process in memory
};

ProcessMemory MeasureProcessMemory();

// The tool that owns the heap in this run (a leak checker, which judges leaks
// itself and whose own bookkeeping makes the figures above meaningless), or null.
const char* HeapToolInCharge();

// The thread-local storage slot the system would hand out next, or -1 where there
// is no such pool to exhaust. A library that takes a slot on every load and never
// frees it runs the process out of slots after about a thousand loads.
long NextThreadLocalSlot();

// Whether a library of this path is still mapped into the process.
bool LibraryStillLoaded(const std::string& path);

// A window to open editors in (hidden), or null where the test opens none.
void* CreateParentWindow();
void DestroyParentWindow(void* window);
