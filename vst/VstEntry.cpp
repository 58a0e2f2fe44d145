#include "IVstEffect.h"
#include "VstEntry.h"

#include <mutex>
#include <new>

namespace {
// Constant-initialised, so it exists before any host thread can call the entry.
constinit std::mutex constructionLock;
} // namespace

extern "C" TARNWELL_EXPORT AEffect* VSTPluginMain(audioMasterCallback hostCallback)
{
    std::lock_guard<std::mutex> hold(constructionLock);
    IVstEffect* plugin = nullptr;
    try {
        plugin = CreatePluginInstance(hostCallback);
    } catch (...) {
        plugin = nullptr; // allocation failed somewhere in construction
    }
    if (!plugin) return nullptr;
    plugin->EnsureOnePreset();
    AEffect* record = plugin->EffectRecord();
    if (record->numPrograms <= 0) record->numPrograms = 1;
    return record;
}
