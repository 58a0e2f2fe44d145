/*
 * Measures the process through the Win32 memory APIs: heap in use by walking every process heap,
 * private memory by walking the address space, and working set from the process counters. It also
 * probes the thread-local storage pool and makes a hidden parent window.
 */
#include "ProcessMemory.h"

#include <windows.h>
#include <psapi.h>

namespace {

// PrivateUsage stays 0 under Wine; walking the address space counts the same bytes.
std::size_t CommittedPrivateBytes()
{
    std::size_t total = 0;
    MEMORY_BASIC_INFORMATION region;
    const char* at = nullptr;
    // The walk starts at address zero and stops when VirtualQuery fails past the top of the
    // address space, or when the next base would wrap around.
    while (VirtualQuery(at, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}

std::size_t HeapBytesInUse()
{
    HANDLE heaps[256];
    // The returned count can exceed 256 when the process has more heaps; only the first 256 are
    // walked.
    const DWORD count = GetProcessHeaps(256, heaps);
    std::size_t total = 0;
    for (DWORD i = 0; i < count && i < 256; ++i) {
        // Locking keeps other threads from changing the heap during the walk; a heap that cannot
        // be locked is skipped.
        if (!HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return total;
}

} // namespace

ProcessMemory MeasureProcessMemory()
{
    ProcessMemory memory;
    memory.heapInUse = HeapBytesInUse();
    memory.privateCommitted = CommittedPrivateBytes();
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        memory.workingSet = counters.WorkingSetSize;
    return memory;
}

const char* HeapToolInCharge() { return nullptr; }

long NextThreadLocalSlot()
{
    // Taking a slot and freeing it at once shows which index comes next without using one up.
    const DWORD slot = TlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES) return static_cast<long>(TLS_OUT_OF_INDEXES);
    TlsFree(slot);
    return static_cast<long>(slot);
}

bool LibraryStillLoaded(const std::string& path)
{
    // GetModuleHandleA looks a module up by name and takes no reference, so only the file name is
    // passed.
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return GetModuleHandleA(name.c_str()) != nullptr;
}

void* CreateParentWindow()
{
    // Without WS_VISIBLE the window stays hidden.
    return CreateWindowExA(0, "STATIC", "unload test host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

void DestroyParentWindow(void* window)
{
    if (window) DestroyWindow(static_cast<HWND>(window));
}
