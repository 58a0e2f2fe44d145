// A small library with its own image cache, for the unload test.
#include "IBitmapCache.h"
#include "IPixelSurface.h"

#ifdef _WIN32
#define CACHE_MODULE_EXPORT __declspec(dllexport)
#else
#define CACHE_MODULE_EXPORT __attribute__((visibility("default")))
#endif

namespace {
// An empty image that calls back when it is deleted.
class NotifyingSurface : public IPixelSurface {
public:
    explicit NotifyingSurface(void (*deleted)()) : deleted(deleted) {}
    ~NotifyingSurface() override { deleted(); }
    std::uint32_t* Pixels() override { return nullptr; }
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    int RowSpan() const override { return 0; }
    bool IsFlipped() const override { return false; }
    bool Resize(int, int) override { return false; }
    void* DeviceContext() override { return nullptr; }

private:
    void (*deleted)();
};
} // namespace

// Caches count images; returns how many the cache holds.
extern "C" CACHE_MODULE_EXPORT int CacheImages(void (*deleted)(), int count)
{
    for (int i = 0; i < count; ++i) IBitmapCache::Insert(100 + i, new NotifyingSurface(deleted));
    return IBitmapCache::Count();
}
