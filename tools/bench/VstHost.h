#pragma once
// The benchmark's host, on the project's host library: enough to open an effect,
// set it up the way a host does before playback and call it block by block with
// float buffers. The same code drives the plug-in linked in and any module loaded
// by path, so all figures share one host path.
#include "Host.h"
#include "Instance.h"
#include "PluginModule.h"
#include "Vst2Abi.h"

#include <string>
#include <vector>

namespace bench {

using EntryProc = vsthost::EntryProc;
using PluginModule = vsthost::PluginModule;

// One effect instance, opened and switched on at a rate and block size, fed from
// caller-owned signals. Processing never allocates on the host side, and the host
// answers without time info or a record of requests: nothing that would make the
// host part of the timing.
class HostedEffect {
public:
    HostedEffect(EntryProc entry, double rate, int blockSize);
    HostedEffect(const HostedEffect&) = delete;
    HostedEffect& operator=(const HostedEffect&) = delete;

    bool Ready() const { return instance.Effect() != nullptr; }
    const std::string& Error() const { return error; }
    AEffect* Record() const { return instance.Effect(); }
    int Inputs() const { return static_cast<int>(inputPointers.size()); }
    int Outputs() const { return static_cast<int>(outputPointers.size()); }
    int BlockSize() const { return blockSize; }
    // effGetEffectName, or the product string when the effect gives no name.
    std::string Name();

    void SetParameter(int index, float value) { instance.SetParameter(index, value); }
    float GetParameter(int index) const { return instance.GetParameter(index); }

    // One block of at most BlockSize() frames: every input reads `frames` samples
    // from `inputs[channel]` (channels beyond the array repeat its last entry).
    void Process(const float* const* inputs, int inputCount, int frames);
    // Output channel `channel` of the last block.
    const float* Output(int channel) const { return outputs[static_cast<std::size_t>(channel)].data(); }

private:
    // Declared first so that it outlives the instance routed to it.
    vsthost::Host host;
    vsthost::Instance instance;
    std::string error;
    int blockSize = 0;
    std::vector<std::vector<float>> outputs;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
};

} // namespace bench
