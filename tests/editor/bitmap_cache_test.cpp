// The process-wide image cache: look-up, insertion, removal, concurrent use and
// freeing every image when the library that holds it is unloaded.
#include "EditorTestSupport.h"
#include "IBitmapCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// Reports its own deletion.
class TrackedSurface : public MemorySurface {
public:
    explicit TrackedSurface(int& deletions) : MemorySurface(1, 1), deletions(deletions) {}
    ~TrackedSurface() override { ++deletions; }

private:
    int& deletions;
};

class BitmapCacheTest : public ::testing::Test {
protected:
    void SetUp() override { IBitmapCache::Clear(); }
    void TearDown() override { IBitmapCache::Clear(); }
    int deletions = 0;
};

TEST_F(BitmapCacheTest, FindInsertDropAndClear)
{
    EXPECT_EQ(IBitmapCache::Find(101), nullptr);
    auto* first = new TrackedSurface(deletions);
    auto* second = new TrackedSurface(deletions);
    auto* kept = new TrackedSurface(deletions);
    EXPECT_TRUE(IBitmapCache::Insert(101, first));
    EXPECT_TRUE(IBitmapCache::Insert(101, second)); // two loads of one id at once: both kept
    EXPECT_TRUE(IBitmapCache::Insert(-1, kept));
    EXPECT_FALSE(IBitmapCache::Insert(5, nullptr));
    EXPECT_EQ(IBitmapCache::Count(), 3);
    EXPECT_EQ(IBitmapCache::Find(101), first); // the first entry wins
    EXPECT_EQ(IBitmapCache::Find(-1), kept);
    EXPECT_EQ(IBitmapCache::Find(102), nullptr);

    IBitmapCache::Drop(first);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(IBitmapCache::Find(101), second);
    EXPECT_EQ(IBitmapCache::Count(), 2);

    // Images the cache does not hold are not its to delete.
    TrackedSurface stranger(deletions);
    IBitmapCache::Drop(&stranger);
    IBitmapCache::Drop(nullptr);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(IBitmapCache::Count(), 2);

    IBitmapCache::Clear();
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(IBitmapCache::Count(), 0);
    EXPECT_EQ(IBitmapCache::Find(101), nullptr);
}

TEST_F(BitmapCacheTest, ConcurrentLoadersKeepEveryEntry)
{
    constexpr int Threads = 4;
    constexpr int PerThread = 200;
    std::atomic<int> found{0};
    std::vector<std::thread> loaders;
    for (int t = 0; t < Threads; ++t) {
        loaders.emplace_back([t, &found, this] {
            for (int i = 0; i < PerThread; ++i) {
                const int key = t * PerThread + i;
                IBitmapCache::Insert(key, new TrackedSurface(deletions));
                if (IBitmapCache::Find(key)) ++found;
                IBitmapCache::Find(-7);
            }
        });
    }
    for (auto& t : loaders) t.join();
    EXPECT_EQ(found.load(), Threads * PerThread);
    EXPECT_EQ(IBitmapCache::Count(), Threads * PerThread);
    IBitmapCache::Clear(); // no thread is left to race the counter
    EXPECT_EQ(deletions, Threads * PerThread);
}

// A library of its own with its own cache, loaded and unloaded the way a host
// loads and unloads the plug-in.
using CacheImagesProc = int (*)(void (*)(), int);

int unloadDeletions = 0;
void CountUnloadDeletion() { ++unloadDeletions; }

TEST(BitmapCacheUnload, UnloadingTheLibraryFreesEveryCachedImage)
{
    unloadDeletions = 0;
    const std::string path = EDITOR_CACHE_MODULE_PATH;
#ifdef _WIN32
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module && !path.empty() && path[0] == '/') module = LoadLibraryA(("Z:" + path).c_str());
    ASSERT_NE(module, nullptr) << path;
    void* entry = reinterpret_cast<void*>(GetProcAddress(module, "CacheImages"));
    auto cacheImages = reinterpret_cast<CacheImagesProc>(entry);
#else
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto cacheImages = reinterpret_cast<CacheImagesProc>(dlsym(module, "CacheImages"));
#endif
    ASSERT_NE(cacheImages, nullptr);
    EXPECT_EQ(cacheImages(CountUnloadDeletion, 3), 3);
    EXPECT_EQ(cacheImages(CountUnloadDeletion, 2), 5);
    EXPECT_EQ(unloadDeletions, 0);
#ifdef _WIN32
    FreeLibrary(module);
#else
    dlclose(module);
#endif
    EXPECT_EQ(unloadDeletions, 5);
}

} // namespace
