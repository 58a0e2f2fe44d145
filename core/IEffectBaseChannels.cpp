// Continues IEffectBase: channel configurations and the processing frame.
#include "IEffectBase.h"
#include "ITrace.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

namespace {
// End of the channel range [first, first + count), cut short at the last channel;
// an invalid range is empty.
int RangeEnd(int first, int count, int total)
{
    if (first < 0 || count <= 0) return first;
    return static_cast<int>(std::min<long long>(static_cast<long long>(first) + count, total));
}

// Sizes a scratch array to `bytes`, all of them zero; false when it cannot grow.
bool ResizeScratch(IByteBuffer& scratch, std::int32_t bytes)
{
    if (scratch.ResizeZeroFilled(bytes) < 0) return false;
    if (bytes > 0) std::memset(scratch.Data(), 0, static_cast<std::size_t>(bytes));
    return true;
}
} // namespace

void IEffectBase::BuildChannelFrame(const char* channelIOStr)
{
    int maxIn = 0, maxOut = 0;
    if (channelIOStr) {
        const char* p = channelIOStr;
        for (;;) {
            int nIn = 0, nOut = 0;
            const int scanned = std::sscanf(p, "%d-%d", &nIn, &nOut);
            assert(scanned == 2 && "sscanf(channelIOStr, \"%d-%d\", &nIn, &nOut) in IEffectBase");
            (void)scanned;
            // Channel counts come from a constant of the plug-in; negative ones make no channels.
            auto* config = new IChannelConfig{nIn, nOut};
            channelConfigs.Add(config);
            maxIn = std::max(maxIn, nIn);
            maxOut = std::max(maxOut, nOut);
            p = std::strchr(p, ' ');
            if (!p) break;
            ++p;
        }
    }
    inputSlots = new double*[static_cast<std::size_t>(maxIn) + 1]();
    outputSlots = new double*[static_cast<std::size_t>(maxOut) + 1]();
    const std::size_t most = static_cast<std::size_t>(std::max(maxIn, maxOut)) + 1;
    sliceFloat = new float*[most]();
    sliceDouble = new double*[most]();
    for (int i = 0; i < maxIn; ++i) {
        auto* channel = new IInputChannel();
        channel->slot = &inputSlots[i];
        inputChannels.Add(channel);
    }
    for (int i = 0; i < maxOut; ++i) {
        auto* channel = new IOutputChannel();
        channel->slot = &outputSlots[i];
        outputChannels.Add(channel);
    }
}

bool IEffectBase::LegalIO(int nIn, int nOut) const
{
    bool legal = false;
    for (int i = 0; i < ChannelConfigCount() && !legal; ++i) {
        const IChannelConfig* c = ChannelConfig(i);
        legal = (nIn < 0 || nIn == c->nIn) && (nOut < 0 || nOut == c->nOut);
    }
    Trace("IEffectBase::LegalIO", __LINE__, "%d:%d:%s", nIn, nOut, legal ? "legal" : "illegal");
    return legal;
}

void IEffectBase::SetInputConnections(int first, int count, bool connected)
{
    const int end = RangeEnd(first, count, InputChannelCount());
    for (int i = first; i < end; ++i) {
        IInputChannel* c = inputChannels.Get(i);
        c->connected = connected;
        if (!connected) {
            // The scratch array may still hold the last block converted from the host;
            // an unconnected input must be silent, not replay that block.
            if (c->scratch.Size() > 0) std::memset(c->scratch.Data(), 0, static_cast<std::size_t>(c->scratch.Size()));
            *c->slot = c->Scratch();
        }
    }
}

void IEffectBase::SetOutputConnections(int first, int count, bool connected)
{
    const int end = RangeEnd(first, count, OutputChannelCount());
    for (int i = first; i < end; ++i) {
        IOutputChannel* c = outputChannels.Get(i);
        c->connected = connected;
        if (!connected) *c->slot = c->Scratch();
    }
}

void IEffectBase::SetBlockSize(int frames)
{
    if (frames == blockSize) return;
    // A size the scratch arrays cannot hold is refused, so blockSize always tells
    // how many doubles every scratch array really has.
    if (frames < 1 || frames > MaxBlockSize) return;
    auto resizeAll = [this](std::int32_t bytes) {
        bool ok = true;
        for (int i = 0; i < InputChannelCount(); ++i) ok = ResizeScratch(inputChannels.Get(i)->scratch, bytes) && ok;
        for (int i = 0; i < OutputChannelCount(); ++i) ok = ResizeScratch(outputChannels.Get(i)->scratch, bytes) && ok;
        return ok;
    };
    const bool ok = resizeAll(frames * 8);
    if (!ok) resizeAll(blockSize * 8); // back to the size every array can hold
    // Every slot follows its (possibly moved) scratch array; connected channels are
    // attached to host buffers again before each block anyway.
    for (int i = 0; i < InputChannelCount(); ++i) {
        IInputChannel* c = inputChannels.Get(i);
        *c->slot = c->Scratch();
    }
    for (int i = 0; i < OutputChannelCount(); ++i) {
        IOutputChannel* c = outputChannels.Get(i);
        *c->slot = c->Scratch();
        c->floatTarget = nullptr;
    }
    if (ok) blockSize = frames;
}

void IEffectBase::AttachInputs(int first, int count, float** buffers, int frames)
{
    const int end = RangeEnd(first, count, InputChannelCount());
    const int n = std::clamp(frames, 0, blockSize);
    int next = 0;
    for (int i = first; i < end; ++i) {
        IInputChannel* c = inputChannels.Get(i);
        if (!c->connected) continue;
        const float* source = buffers ? buffers[next] : nullptr;
        ++next;
        double* dest = c->Scratch();
        if (dest) {
            // A host that hands a null channel pointer gets silence on that channel.
            if (source) for (int k = 0; k < n; ++k) dest[k] = source[k];
            else std::memset(dest, 0, static_cast<std::size_t>(n) * sizeof(double));
        }
        *c->slot = dest;
    }
}

void IEffectBase::AttachInputs(int first, int count, double** buffers)
{
    const int end = RangeEnd(first, count, InputChannelCount());
    int next = 0;
    for (int i = first; i < end; ++i) {
        IInputChannel* c = inputChannels.Get(i);
        if (!c->connected) continue;
        double* source = buffers ? buffers[next] : nullptr;
        ++next;
        if (!source) {
            source = c->Scratch();
            if (source) std::memset(source, 0, static_cast<std::size_t>(blockSize) * sizeof(double));
        }
        *c->slot = source;
    }
}

void IEffectBase::AttachOutputs(int first, int count, float** buffers)
{
    const int end = RangeEnd(first, count, OutputChannelCount());
    int next = 0;
    for (int i = first; i < end; ++i) {
        IOutputChannel* c = outputChannels.Get(i);
        if (!c->connected) continue;
        *c->slot = c->Scratch();
        c->floatTarget = buffers ? buffers[next] : nullptr;
        ++next;
    }
}

void IEffectBase::AttachOutputs(int first, int count, double** buffers)
{
    const int end = RangeEnd(first, count, OutputChannelCount());
    int next = 0;
    for (int i = first; i < end; ++i) {
        IOutputChannel* c = outputChannels.Get(i);
        if (!c->connected) continue;
        double* target = buffers ? buffers[next] : nullptr;
        ++next;
        *c->slot = target ? target : c->Scratch();
        c->floatTarget = nullptr; // a later float run must not write into an old host buffer
    }
}

void IEffectBase::RunBlock(int frames)
{
    frames = std::min(frames, static_cast<int>(blockSize)); // scratch arrays hold blockSize frames
    ProcessAudio(InputChannelCount() > 0 ? inputSlots : nullptr, OutputChannelCount() > 0 ? outputSlots : nullptr,
                 frames);
}

void IEffectBase::RunBlockToFloat(int frames) { RunBlockIntoFloat(frames, false); }

void IEffectBase::RunBlockAddToFloat(int frames) { RunBlockIntoFloat(frames, true); }

void IEffectBase::RunBlockIntoFloat(int frames, bool accumulate)
{
    frames = std::min(frames, static_cast<int>(blockSize));
    RunBlock(frames);
    for (int i = 0; i < OutputChannelCount(); ++i) {
        IOutputChannel* c = outputChannels.Get(i);
        if (!c->connected || !c->floatTarget || !*c->slot) continue;
        const double* source = *c->slot;
        float* target = c->floatTarget;
        // Narrowed to float first; a sum is formed in single precision.
        if (accumulate) for (int k = 0; k < frames; ++k) target[k] = target[k] + static_cast<float>(source[k]);
        else for (int k = 0; k < frames; ++k) target[k] = static_cast<float>(source[k]);
    }
}

void IEffectBase::ProcessAudio(double** inputs, double** outputs, int frames)
{
    if (frames <= 0 || !outputs) return;
    const int common = std::min(InputChannelCount(), OutputChannelCount());
    for (int i = 0; i < OutputChannelCount(); ++i) {
        double* out = outputs[i];
        if (!out) continue;
        const double* in = (inputs && i < common) ? inputs[i] : nullptr;
        if (in) {
            if (in != out) std::memmove(out, in, static_cast<std::size_t>(frames) * sizeof(double));
        } else {
            std::memset(out, 0, static_cast<std::size_t>(frames) * sizeof(double));
        }
    }
}

void IEffectBase::RestrictExtraChannels()
{
    if (InputChannelCount() > 2) SetInputConnections(2, InputChannelCount() - 2, false);
    for (int i = 2; i < OutputChannelCount(); ++i) outputChannels.Get(i)->connected = true;
}

namespace {
// Cuts a host block into slices of at most blockSize frames. `attachAndRun`
// attaches one slice's host pointers and runs it.
template <typename Sample, typename AttachAndRun>
void ProcessInSlices(IEffectBase& effect, Sample** inputs, Sample** outputs, int frames, Sample** slice,
                     bool silenceWithoutScratch, AttachAndRun attachAndRun)
{
    if (frames <= 0) return;
    int hostIns = 0, hostOuts = 0;
    for (int i = 0; i < effect.InputChannelCount(); ++i) hostIns += effect.InputChannel(i)->connected ? 1 : 0;
    for (int i = 0; i < effect.OutputChannelCount(); ++i) hostOuts += effect.OutputChannel(i)->connected ? 1 : 0;
    if (effect.BlockSize() <= 0) {
        // Nothing can be processed without scratch space: replace with silence.
        if (silenceWithoutScratch && outputs)
            for (int i = 0; i < hostOuts; ++i)
                if (outputs[i]) std::memset(outputs[i], 0, static_cast<std::size_t>(frames) * sizeof(Sample));
        return;
    }
    // Later slices see the host's pointers moved on by `done` frames. One array
    // serves both sides: inputs are attached before the outputs are offset.
    auto offset = [slice](Sample** host, int count, int done) {
        if (!host || done == 0) return host;
        for (int i = 0; i < count; ++i) slice[i] = host[i] ? host[i] + done : nullptr;
        return slice;
    };
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, static_cast<int>(effect.BlockSize()));
        attachAndRun([&] { return offset(inputs, hostIns, done); }, [&] { return offset(outputs, hostOuts, done); },
                     n);
        done += n;
    }
}
} // namespace

void IEffectBase::ProcessHostFloat(float** inputs, float** outputs, int frames, bool accumulate)
{
    ProcessInSlices(*this, inputs, outputs, frames, sliceFloat, !accumulate, [&](auto in, auto out, int n) {
        AttachInputs(0, InputChannelCount(), in(), n);
        AttachOutputs(0, OutputChannelCount(), out());
        if (accumulate) RunBlockAddToFloat(n);
        else RunBlockToFloat(n);
    });
}

void IEffectBase::ProcessHostDouble(double** inputs, double** outputs, int frames)
{
    ProcessInSlices(*this, inputs, outputs, frames, sliceDouble, true, [&](auto in, auto out, int n) {
        AttachInputs(0, InputChannelCount(), in());
        AttachOutputs(0, OutputChannelCount(), out());
        RunBlock(n);
    });
}
