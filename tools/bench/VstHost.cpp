#include "VstHost.h"

#include <dlfcn.h>

#include <algorithm>

namespace bench {

VstIntPtr HostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

PluginModule::PluginModule(const std::string& modulePath) : path(modulePath)
{
    // RTLD_LOCAL: two modules built from the same sources must not share symbols.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : "dlopen failed";
        return;
    }
    // Older modules export only the second name.
    for (const char* name : {"VSTPluginMain", "main"}) {
        dlerror();
        void* symbol = dlsym(handle, name);
        if (symbol) {
            entry = reinterpret_cast<EntryProc>(symbol);
            return;
        }
    }
    error = path + ": neither VSTPluginMain nor main is exported";
}

PluginModule::~PluginModule()
{
    if (handle) dlclose(handle);
}

HostedEffect::HostedEffect(EntryProc entry, double rate, int frames) : blockSize(frames)
{
    if (!entry) {
        error = "no entry point";
        return;
    }
    AEffect* record = entry(&HostCallback);
    if (!record) {
        error = "the entry point returned no effect";
        return;
    }
    if (record->magic != kEffectMagic) {
        error = "the entry point returned a record without the effect magic";
        return;
    }
    if (!record->processReplacing || !(record->flags & effFlagsCanReplacing)) {
        error = "the effect has no replacing float processing";
        record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
        return;
    }
    effect = record;
    // The channel counts are read after effOpen: a plug-in may settle them there.
    Dispatch(effOpen);
    Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    Dispatch(effSetBlockSize, 0, blockSize);
    Dispatch(effMainsChanged, 0, 1);

    const int inputCount = std::max(0, effect->numInputs);
    const int outputCount = std::max(0, effect->numOutputs);
    inputPointers.assign(static_cast<std::size_t>(inputCount), nullptr);
    outputs.assign(static_cast<std::size_t>(outputCount), std::vector<float>(static_cast<std::size_t>(blockSize)));
    for (auto& channel : outputs) outputPointers.push_back(channel.data());
}

HostedEffect::~HostedEffect()
{
    if (!effect) return;
    Dispatch(effMainsChanged, 0, 0);
    Dispatch(effClose);
}

std::string HostedEffect::Name()
{
    // Larger than any text the interface allows, and zeroed: a terminator is certain.
    char text[256] = {};
    Dispatch(effGetEffectName, 0, 0, text);
    if (text[0] == '\0') Dispatch(effGetProductString, 0, 0, text);
    text[sizeof text - 1] = '\0';
    return text;
}

VstIntPtr HostedEffect::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

void HostedEffect::Process(const float* const* inputs, int inputCount, int frames)
{
    for (std::size_t i = 0; i < inputPointers.size(); ++i) {
        const int source = std::min(static_cast<int>(i), inputCount - 1);
        // The interface takes non-const pointers; the effects here only read them.
        inputPointers[i] = source >= 0 ? const_cast<float*>(inputs[source]) : nullptr;
    }
    effect->processReplacing(effect, inputPointers.data(), outputPointers.data(), std::min(frames, blockSize));
}

} // namespace bench
