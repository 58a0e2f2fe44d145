#include "IVstEffect.h"
#include "VstEntry.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <mutex>
#endif

namespace {
// Serialises the construction of instances. Both kinds are constant-initialised,
// so the lock exists before any host thread can reach the entry point.
#ifdef _WIN32
SRWLOCK constructionLock = SRWLOCK_INIT;
struct ConstructionScope {
    ConstructionScope() { AcquireSRWLockExclusive(&constructionLock); }
    ~ConstructionScope() { ReleaseSRWLockExclusive(&constructionLock); }
};
#else
constinit std::mutex constructionLock;
struct ConstructionScope {
    ConstructionScope() { constructionLock.lock(); }
    ~ConstructionScope() { constructionLock.unlock(); }
};
#endif
} // namespace

extern "C" TARNWELL_EXPORT AEffect* VSTPluginMain(audioMasterCallback hostCallback)
{
    return CreateEffectRecord(&CreatePluginInstance, hostCallback);
}

AEffect* CreateEffectRecord(PluginFactory factory, audioMasterCallback hostCallback)
{
    ConstructionScope hold;
    IVstEffect* plugin = nullptr;
    try {
        plugin = factory(hostCallback);
    } catch (...) {
        plugin = nullptr; // allocation failed somewhere in construction
    }
    if (!plugin) return nullptr;
    plugin->EnsureOnePreset();
    AEffect* record = plugin->EffectRecord();
    if (record->numPrograms <= 0) record->numPrograms = 1;
    return record;
}
