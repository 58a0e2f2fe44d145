#include "IBitmapCacheLock.h"

#include <windows.h>

namespace {
// The runtime's mutex is not constant-initialised here; a slim lock is.
SRWLOCK cacheLock = SRWLOCK_INIT;
} // namespace

void IBitmapCacheLock::Enter() { AcquireSRWLockExclusive(&cacheLock); }
void IBitmapCacheLock::Leave() { ReleaseSRWLockExclusive(&cacheLock); }
