/*
 * Measures the process with the C library's allocator statistics and /proc. Private memory simply
 * repeats the resident size, since there is no commit figure here.
 */
#include "ProcessMemory.h"

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

ProcessMemory MeasureProcessMemory()
{
    ProcessMemory memory;
    const struct mallinfo2 heap = mallinfo2();
    // Bytes handed out by ordinary allocation plus the bytes held in separately mapped large
    // blocks.
    memory.heapInUse = heap.uordblks + heap.hblkhd;
    long pages = 0;
    long resident = 0;
    // The second number in statm counts resident pages. If it cannot be read, the working set
    // reads as 0.
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    memory.workingSet = static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    memory.privateCommitted = memory.workingSet;
    return memory;
}

const char* HeapToolInCharge()
{
#if defined(__SANITIZE_ADDRESS__)
    return "AddressSanitizer";
#elif defined(RUNNING_ON_VALGRIND)
    return RUNNING_ON_VALGRIND ? "valgrind" : nullptr;
#else
    return nullptr;
#endif
}

// Thread-local storage of loaded libraries is the dynamic loader's business here.
long NextThreadLocalSlot() { return -1; }

bool LibraryStillLoaded(const std::string& path)
{
    // RTLD_NOLOAD only finds a library that is already mapped, but a handle it finds adds a
    // reference, so the handle is closed at once to leave the count as it was.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

// An editor here needs an X display, which the leak-checked runs do not have.
void* CreateParentWindow() { return nullptr; }
void DestroyParentWindow(void*) {}
