// Stand-in for the process-wide image cache until the graphics core is merged.
#include "IBitmapCache.h"
#include "IPixelSurface.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {
std::mutex lock;
std::vector<std::pair<int, IPixelSurface*>> entries;
} // namespace

namespace IBitmapCache {

// Linear search that returns the first entry with this key, or null.
IPixelSurface* Find(int key)
{
    std::lock_guard<std::mutex> hold(lock);
    for (const auto& e : entries) {
        if (e.first == key) return e.second;
    }
    return nullptr;
}

// Appends without checking for the key, so duplicate keys can coexist and Find returns the
// earliest one.
void Insert(int key, IPixelSurface* image)
{
    std::lock_guard<std::mutex> hold(lock);
    entries.emplace_back(key, image);
}

// Removes only the first entry holding this pointer and deletes the image. A pointer that is not
// in the cache is left alone.
void Drop(IPixelSurface* image)
{
    std::lock_guard<std::mutex> hold(lock);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->second == image) {
            entries.erase(it);
            delete image;
            return;
        }
    }
}

int Count()
{
    std::lock_guard<std::mutex> hold(lock);
    return static_cast<int>(entries.size());
}

// The cache owns every image it holds and deletes them all here.
void Clear()
{
    std::lock_guard<std::mutex> hold(lock);
    for (auto& e : entries) delete e.second;
    entries.clear();
}

} // namespace IBitmapCache
