/*
 * Wraps one effect for the benchmark. The constructor turns recording off, creates the Instance
 * through its own Host and rejects effects without replacing float processing. It then opens the
 * effect, sets the rate and block size, resumes it and sizes per-channel buffers from the effect's
 * counts. Process only rewrites preallocated input pointers and hands fixed output buffers to
 * processReplacing.
 */
#include "VstHost.h"

#include <algorithm>

namespace bench {

HostedEffect::HostedEffect(EntryProc entry, double rate, int frames) : blockSize(frames)
{
    host.Traffic().SetEnabled(false);
    host.SetProductString("tarnwell-bench");
    host.SetAudioSettings(rate, frames);
    if (!instance.Create(entry, &host)) {
        error = instance.Error();
        return;
    }
    if (!instance.CanReplace()) {
        error = "the effect has no replacing float processing";
        instance.Close();
        return;
    }
    // The channel counts are read after effOpen: a plug-in may settle them there.
    instance.Open();
    instance.SetSampleRate(static_cast<float>(rate));
    instance.SetBlockSize(blockSize);
    instance.Resume();

    const AEffect& effect = *instance.Effect();
    // Negative counts from the record count as zero, so the size_t casts below cannot wrap.
    const int inputCount = std::max(0, effect.numInputs);
    const int outputCount = std::max(0, effect.numOutputs);
    inputPointers.assign(static_cast<std::size_t>(inputCount), nullptr);
    outputs.assign(static_cast<std::size_t>(outputCount), std::vector<float>(static_cast<std::size_t>(blockSize)));
    for (auto& channel : outputs) outputPointers.push_back(channel.data());
}

std::string HostedEffect::Name()
{
    std::string name = instance.EffectName();
    return name.empty() ? instance.ProductString() : name;
}

void HostedEffect::Process(const float* const* inputs, int inputCount, int frames)
{
    for (std::size_t i = 0; i < inputPointers.size(); ++i) {
        // Input i reads source min(i, inputCount-1): with 2 effect inputs and 1 signal, both read
        // inputs[0]; with inputCount 0 the source is -1 and the pointer is null.
        const int source = std::min(static_cast<int>(i), inputCount - 1);
        // The interface takes non-const pointers; the effects here only read them.
        inputPointers[i] = source >= 0 ? const_cast<float*>(inputs[source]) : nullptr;
    }
    instance.ProcessReplacing(inputPointers.data(), outputPointers.data(), std::min(frames, blockSize));
}

} // namespace bench
