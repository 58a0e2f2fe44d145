/*
 * Wraps the platform's recursive lock, kept in the object's own storage bytes: a critical section
 * on Windows, a recursive mutex built there by placement new elsewhere. Enter takes the native
 * lock first and only then counts depth. The outermost Enter records the caller as owner, and the
 * matching outermost Leave clears it before the native release, so depth and owner are only
 * written by the thread holding the lock.
 */
#include "IEffectLock.h"

#include <new>

#ifdef _WIN32
#include <windows.h>
using NativeLock = CRITICAL_SECTION;
static_assert(sizeof(NativeLock) <= 64, "lock storage too small");
namespace {
NativeLock* Native(unsigned char* storage) { return reinterpret_cast<NativeLock*>(storage); }
// Thread ids are never 0, so 0 can mean "nobody".
std::uintptr_t ThisThread() { return static_cast<std::uintptr_t>(GetCurrentThreadId()); }
} // namespace
IEffectLock::IEffectLock() { InitializeCriticalSection(Native(storage)); }
IEffectLock::~IEffectLock() { DeleteCriticalSection(Native(storage)); }
void IEffectLock::Enter()
{
    EnterCriticalSection(Native(storage));
    // Only the outermost entry stores the owner; nested entries by the same thread just raise
    // depth.
    if (depth++ == 0) owner.store(ThisThread(), std::memory_order_relaxed);
}
void IEffectLock::Leave()
{
    // Cleared before unlocking, so a thread that takes the lock next never finds the previous
    // holder's id still stored.
    if (--depth == 0) owner.store(0, std::memory_order_relaxed);
    LeaveCriticalSection(Native(storage));
}
#else
#include <mutex>
#include <pthread.h>
using NativeLock = std::recursive_mutex;
static_assert(sizeof(NativeLock) <= 64, "lock storage too small");
namespace {
// The mutex was created by placement new in raw bytes, so the pointer is laundered before use.
NativeLock* Native(unsigned char* storage) { return std::launder(reinterpret_cast<NativeLock*>(storage)); }
std::uintptr_t ThisThread() { return static_cast<std::uintptr_t>(pthread_self()); }
} // namespace
IEffectLock::IEffectLock() { new (storage) NativeLock(); }
IEffectLock::~IEffectLock() { Native(storage)->~NativeLock(); }
void IEffectLock::Enter()
{
    Native(storage)->lock();
    if (depth++ == 0) owner.store(ThisThread(), std::memory_order_relaxed);
}
void IEffectLock::Leave()
{
    if (--depth == 0) owner.store(0, std::memory_order_relaxed);
    Native(storage)->unlock();
}
#endif

// Only the holder stores its own id, so a thread can see its own id here only
// while it holds the lock.
bool IEffectLock::HeldByCurrentThread() const { return owner.load(std::memory_order_relaxed) == ThisThread(); }
