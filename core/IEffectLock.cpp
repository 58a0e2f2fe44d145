#include "IEffectLock.h"

#include <new>

#ifdef _WIN32
#include <windows.h>
using NativeLock = CRITICAL_SECTION;
static_assert(sizeof(NativeLock) <= 64, "lock storage too small");
IEffectLock::IEffectLock() { InitializeCriticalSection(reinterpret_cast<NativeLock*>(storage)); }
IEffectLock::~IEffectLock() { DeleteCriticalSection(reinterpret_cast<NativeLock*>(storage)); }
void IEffectLock::Enter() { EnterCriticalSection(reinterpret_cast<NativeLock*>(storage)); }
void IEffectLock::Leave() { LeaveCriticalSection(reinterpret_cast<NativeLock*>(storage)); }
#else
#include <mutex>
using NativeLock = std::recursive_mutex;
static_assert(sizeof(NativeLock) <= 64, "lock storage too small");
IEffectLock::IEffectLock() { new (storage) NativeLock(); }
IEffectLock::~IEffectLock() { std::launder(reinterpret_cast<NativeLock*>(storage))->~NativeLock(); }
void IEffectLock::Enter() { std::launder(reinterpret_cast<NativeLock*>(storage))->lock(); }
void IEffectLock::Leave() { std::launder(reinterpret_cast<NativeLock*>(storage))->unlock(); }
#endif
