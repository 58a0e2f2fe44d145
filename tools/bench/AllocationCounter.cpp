#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

// glibc's own entry points behind malloc and friends: the hooks below count and
// hand every request to them, so glibc's allocator still owns every block and
// functions not hooked here (malloc_usable_size, ...) keep working.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace {
// Constant-initialised: the loader may allocate before any constructor runs.
constinit std::atomic<bool> counting{false};
constinit std::atomic<std::uint64_t> allocationCount{0};
constinit std::atomic<std::uint64_t> releaseCount{0};

inline void CountAllocation()
{
    if (counting.load(std::memory_order_relaxed)) allocationCount.fetch_add(1, std::memory_order_relaxed);
}

inline void CountRelease(void* pointer)
{
    if (pointer && counting.load(std::memory_order_relaxed)) releaseCount.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

#define BENCH_HOOK extern "C" __attribute__((visibility("default")))

BENCH_HOOK void* malloc(std::size_t size)
{
    CountAllocation();
    return __libc_malloc(size);
}

BENCH_HOOK void* calloc(std::size_t count, std::size_t size)
{
    CountAllocation();
    return __libc_calloc(count, size);
}

BENCH_HOOK void* realloc(void* pointer, std::size_t size)
{
    CountAllocation();
    return __libc_realloc(pointer, size);
}

BENCH_HOOK void* reallocarray(void* pointer, std::size_t count, std::size_t size)
{
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    CountAllocation();
    return __libc_realloc(pointer, bytes);
}

BENCH_HOOK void free(void* pointer)
{
    CountRelease(pointer);
    __libc_free(pointer);
}

BENCH_HOOK void* memalign(std::size_t alignment, std::size_t size)
{
    CountAllocation();
    return __libc_memalign(alignment, size);
}

BENCH_HOOK void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    CountAllocation();
    return __libc_memalign(alignment, size);
}

BENCH_HOOK int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0) return EINVAL;
    CountAllocation();
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer) return ENOMEM;
    *out = pointer;
    return 0;
}

BENCH_HOOK void* valloc(std::size_t size)
{
    CountAllocation();
    return __libc_valloc(size);
}

BENCH_HOOK void* pvalloc(std::size_t size)
{
    CountAllocation();
    return __libc_pvalloc(size);
}

namespace bench {

void StartCountingAllocations()
{
    counting.store(false);
    allocationCount.store(0);
    releaseCount.store(0);
    counting.store(true);
}

AllocationCounts StopCountingAllocations()
{
    counting.store(false);
    return {allocationCount.load(), releaseCount.load()};
}

bool AllocationHooksActive()
{
    // Both requests are made inside the shared C and C++ libraries, which reach the
    // allocator the way a plug-in module does.
    StartCountingAllocations();
    char* copy = strdup("allocation probe");
    std::string text(200, 'x');
    const AllocationCounts counts = StopCountingAllocations();
    std::free(copy);
    return counts.allocations >= 2 && !text.empty();
}

} // namespace bench
