#pragma once
// A small stand-in host for the VST 2 tests: a host callback that records every
// request the plug-in makes and answers the few it must, an owning wrapper around
// one plug-in instance, and helpers to run audio blocks through the record.

#include "TarnwellAmp.h"
#include "VstEntry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// One request from the plug-in, as it arrived.
struct HostCall {
    AEffect* effect = nullptr;
    VstInt32 opcode = 0;
    VstInt32 index = 0;
    VstIntPtr value = 0;
    bool hasPtr = false;
    float opt = 0.0f;
    // audioMasterProcessEvents: the list as sent (the plug-in's storage is gone
    // after the call, so the events are copied).
    VstInt32 numEvents = 0;
    VstIntPtr reserved = -1;
    const VstEvent* secondSlot = nullptr;
    std::vector<VstEvent> events;
    std::vector<const VstEvent*> eventAddresses;
};

// Finds its state through the record's `user` field, which belongs to the host.
class RecordingHost {
public:
    std::string productString;
    VstIntPtr vendorVersion = 0;
    const VstTimeInfo* timeInfo = nullptr;
    VstIntPtr processEventsAnswer = 1;
    std::vector<HostCall> calls;

    // Requests from a record that carries no host state (for instance during
    // VSTPluginMain, before the host could set `user`).
    static inline std::atomic<int> unattributedCalls{0};

    static VstIntPtr Callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
    {
        auto* host = effect ? static_cast<RecordingHost*>(effect->user) : nullptr;
        if (!host) {
            ++unattributedCalls;
            return 0;
        }
        return host->Answer(effect, opcode, index, value, ptr, opt);
    }

    std::vector<VstInt32> Opcodes() const
    {
        std::vector<VstInt32> codes;
        for (const HostCall& c : calls) codes.push_back(c.opcode);
        return codes;
    }

private:
    VstIntPtr Answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
    {
        HostCall call;
        call.effect = effect;
        call.opcode = opcode;
        call.index = index;
        call.value = value;
        call.hasPtr = ptr != nullptr;
        call.opt = opt;
        VstIntPtr answer = 0;
        switch (opcode) {
        case audioMasterGetProductString:
            if (ptr) {
                // The plug-in's buffer holds 256 bytes.
                const std::size_t n = std::min<std::size_t>(productString.size(), 255);
                std::memcpy(ptr, productString.data(), n);
                static_cast<char*>(ptr)[n] = '\0';
                answer = 1;
            }
            break;
        case audioMasterGetVendorVersion:
            answer = vendorVersion;
            break;
        case audioMasterGetTime:
            answer = reinterpret_cast<VstIntPtr>(timeInfo);
            break;
        case audioMasterProcessEvents:
            if (ptr) {
                const auto* list = static_cast<const VstEvents*>(ptr);
                call.numEvents = list->numEvents;
                call.reserved = list->reserved;
                call.secondSlot = list->events[1];
                for (VstInt32 i = 0; i < list->numEvents && i < 2; ++i) {
                    call.eventAddresses.push_back(list->events[i]);
                    call.events.push_back(list->events[i] ? *list->events[i] : VstEvent{});
                }
            }
            answer = processEventsAnswer;
            break;
        default:
            break;
        }
        calls.push_back(std::move(call));
        return answer;
    }
};

// One plug-in instance from the entry point, closed with effClose at the end.
// Without a host the instance gets a null host callback.
class PluginInstance {
public:
    explicit PluginInstance(RecordingHost* host = nullptr)
        : effect(VSTPluginMain(host ? &RecordingHost::Callback : nullptr))
    {
        if (effect) effect->user = host;
    }
    ~PluginInstance()
    {
        if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    TarnwellAmp& Amp() { return *static_cast<TarnwellAmp*>(EffectFromRecord(effect)); }
    float Get(int index) { return effect->getParameter(effect, index); }
    void Set(int index, float value) { effect->setParameter(effect, index, value); }

    // The host's usual start: open, rate, block size, switch on. The noise seed is
    // shared by the process, so it is fixed first: two instances prepared with the
    // same seed produce the same samples.
    void PrepareAudio(int blockSize = 512, float rate = 44100.0f, std::uint32_t seed = 1)
    {
        Dispatch(effOpen);
        denormalSeed.store(seed);
        Dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        Dispatch(effSetBlockSize, 0, blockSize);
        Dispatch(effMainsChanged, 0, 1);
    }

    AEffect* effect;
};

// A guitar-like test signal, different on each channel; float samples, so the
// float and double paths see exactly the same numbers.
inline std::vector<float> TestSignal(int frames, int channel, int start = 0)
{
    std::vector<float> s(static_cast<std::size_t>(frames));
    for (int k = 0; k < frames; ++k) {
        const double t = static_cast<double>(start + k);
        s[static_cast<std::size_t>(k)] = static_cast<float>(0.45 * std::sin(0.031 * t * (channel + 1)) +
                                                            0.2 * std::sin(0.0071 * t + channel));
    }
    return s;
}

// The three audio entries of the record.
enum class AudioEntry { Replacing, Accumulating, Double };

inline const char* EntryName(AudioEntry entry)
{
    switch (entry) {
    case AudioEntry::Replacing: return "processReplacing";
    case AudioEntry::Accumulating: return "process";
    default: return "processDoubleReplacing";
    }
}

// Pointers to pass as null in RunBlock.
enum NullPointer : unsigned {
    NullNone = 0,
    NullInputsArray = 1,
    NullInput0 = 2,
    NullInput1 = 4,
    NullOutputsArray = 8,
    NullOutput0 = 16,
    NullOutput1 = 32,
};

struct BlockOutput {
    std::vector<double> ch[2];
};

// Runs one block of `frames` frames through the chosen entry with output buffers
// pre-filled with `prefill`; returns both output buffers as the host sees them
// after the call (float results widened).
inline BlockOutput RunBlock(AEffect* effect, AudioEntry entry, const std::vector<float>& in0,
                            const std::vector<float>& in1, int frames, unsigned nulls = NullNone,
                            float prefill = 0.25f)
{
    const std::size_t n = static_cast<std::size_t>(std::max(frames, 0));
    BlockOutput result;
    if (entry == AudioEntry::Double) {
        std::vector<double> a(in0.begin(), in0.end()), b(in1.begin(), in1.end());
        std::vector<double> o0(std::max<std::size_t>(n, 1), prefill), o1(std::max<std::size_t>(n, 1), prefill);
        double* inputs[2] = {(nulls & NullInput0) ? nullptr : a.data(), (nulls & NullInput1) ? nullptr : b.data()};
        double* outputs[2] = {(nulls & NullOutput0) ? nullptr : o0.data(), (nulls & NullOutput1) ? nullptr : o1.data()};
        effect->processDoubleReplacing(effect, (nulls & NullInputsArray) ? nullptr : inputs,
                                       (nulls & NullOutputsArray) ? nullptr : outputs, frames);
        result.ch[0].assign(o0.begin(), o0.begin() + static_cast<std::ptrdiff_t>(n));
        result.ch[1].assign(o1.begin(), o1.begin() + static_cast<std::ptrdiff_t>(n));
        return result;
    }
    std::vector<float> a = in0, b = in1;
    std::vector<float> o0(std::max<std::size_t>(n, 1), prefill), o1(std::max<std::size_t>(n, 1), prefill);
    float* inputs[2] = {(nulls & NullInput0) ? nullptr : a.data(), (nulls & NullInput1) ? nullptr : b.data()};
    float* outputs[2] = {(nulls & NullOutput0) ? nullptr : o0.data(), (nulls & NullOutput1) ? nullptr : o1.data()};
    const AEffectProcessProc proc = entry == AudioEntry::Replacing ? effect->processReplacing : effect->process;
    proc(effect, (nulls & NullInputsArray) ? nullptr : inputs, (nulls & NullOutputsArray) ? nullptr : outputs,
         frames);
    result.ch[0].assign(o0.begin(), o0.begin() + static_cast<std::ptrdiff_t>(n));
    result.ch[1].assign(o1.begin(), o1.begin() + static_cast<std::ptrdiff_t>(n));
    return result;
}

// Index of the first differing sample, or -1: keeps failure output short.
inline long long FirstDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size()) return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]) && !(std::isnan(a[i]) && std::isnan(b[i]))) return static_cast<long long>(i);
    return -1;
}

inline bool AllEqualTo(const std::vector<double>& a, double v)
{
    return std::all_of(a.begin(), a.end(), [v](double x) { return x == v; });
}
