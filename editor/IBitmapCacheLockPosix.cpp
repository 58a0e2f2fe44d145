/*
 * Backs the image cache's lock with a constant-initialised standard mutex.
 */
#include "IBitmapCacheLock.h"

#include <mutex>

namespace {
constinit std::mutex cacheLock;
} // namespace

void IBitmapCacheLock::Enter() { cacheLock.lock(); }
void IBitmapCacheLock::Leave() { cacheLock.unlock(); }
