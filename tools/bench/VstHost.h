#pragma once
// A minimal VST 2 host: enough of the binary interface to open an effect, set it
// up the way a host does before playback and call it block by block with float
// buffers. The same code drives the plug-in linked in and any module loaded with
// dlopen, so all figures share one host path.
#include "Vst2Abi.h"

#include <string>
#include <vector>

namespace bench {

using EntryProc = AEffect* (*)(audioMasterCallback);

// Answers audioMasterVersion with 2400 and everything else with 0: no time info,
// no automation feedback, nothing that would make the host part of the timing.
VstIntPtr HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

// A plug-in module opened with dlopen for the lifetime of this object. Effects made
// from it must be closed before it goes.
class PluginModule {
public:
    explicit PluginModule(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    bool Loaded() const { return entry != nullptr; }
    EntryProc Entry() const { return entry; }
    const std::string& Path() const { return path; }
    // Why loading failed, for the message that replaces the figures.
    const std::string& Error() const { return error; }

private:
    std::string path;
    std::string error;
    void* handle = nullptr;
    EntryProc entry = nullptr;
};

// One effect instance, opened and switched on at a rate and block size, fed from
// caller-owned signals. Processing never allocates on the host side.
class HostedEffect {
public:
    HostedEffect(EntryProc entry, double rate, int blockSize);
    ~HostedEffect();
    HostedEffect(const HostedEffect&) = delete;
    HostedEffect& operator=(const HostedEffect&) = delete;

    bool Ready() const { return effect != nullptr; }
    const std::string& Error() const { return error; }
    AEffect* Record() const { return effect; }
    int Inputs() const { return static_cast<int>(inputPointers.size()); }
    int Outputs() const { return static_cast<int>(outputPointers.size()); }
    int BlockSize() const { return blockSize; }
    // effGetEffectName, or the product string when the effect gives no name.
    std::string Name();

    void SetParameter(int index, float value) { effect->setParameter(effect, index, value); }
    float GetParameter(int index) const { return effect->getParameter(effect, index); }

    // One block of at most BlockSize() frames: every input reads `frames` samples
    // from `inputs[channel]` (channels beyond the array repeat its last entry).
    void Process(const float* const* inputs, int inputCount, int frames);
    // Output channel `channel` of the last block.
    const float* Output(int channel) const { return outputs[static_cast<std::size_t>(channel)].data(); }

private:
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);

    AEffect* effect = nullptr;
    std::string error;
    int blockSize = 0;
    std::vector<std::vector<float>> outputs;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
};

} // namespace bench
