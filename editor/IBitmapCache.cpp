#include "IBitmapCache.h"

#include "IBitmapCacheLock.h"
#include "IPixelSurface.h"

#include <new>
#include <vector>

namespace {
struct CacheEntry {
    int key;
    IPixelSurface* image;
};

// The entries live in a constant-initialised static: it exists before any editor
// does, and its destructor, which runs when the library is unloaded (or the
// process ends), frees every image that is still cached.
struct CacheStore {
    std::vector<CacheEntry> entries;

    constexpr CacheStore() = default;
    ~CacheStore() { IBitmapCache::Clear(); }
    CacheStore(const CacheStore&) = delete;
    CacheStore& operator=(const CacheStore&) = delete;
};

constinit CacheStore store;
} // namespace

IPixelSurface* IBitmapCache::Find(int key)
{
    IBitmapCacheLock::Scope hold;
    for (const CacheEntry& entry : store.entries)
        if (entry.key == key) return entry.image;
    return nullptr;
}

bool IBitmapCache::Insert(int key, IPixelSurface* image)
{
    if (!image) return false;
    IBitmapCacheLock::Scope hold;
    try {
        store.entries.push_back({key, image});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void IBitmapCache::Drop(IPixelSurface* image)
{
    if (!image) return;
    IBitmapCacheLock::Scope hold;
    for (auto it = store.entries.begin(); it != store.entries.end(); ++it) {
        if (it->image == image) {
            store.entries.erase(it);
            delete image;
            return;
        }
    }
}

int IBitmapCache::Count()
{
    IBitmapCacheLock::Scope hold;
    return static_cast<int>(store.entries.size());
}

void IBitmapCache::Clear()
{
    IBitmapCacheLock::Scope hold;
    for (auto it = store.entries.rbegin(); it != store.entries.rend(); ++it) delete it->image;
    // Give the storage back as well: nothing of the cache may outlive the library.
    std::vector<CacheEntry>().swap(store.entries);
}
