#pragma once
// A small stand-in host for the VST 2 tests, on the project's host library: a host
// that records every request the plug-in makes and answers the few it must, an
// owning wrapper around one instance of the plug-in linked into the test program,
// and helpers to run audio blocks through the record.

#include "Host.h"
#include "Instance.h"
#include "TarnwellAmp.h"
#include "VstEntry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using HostCall = vsthost::HostCall;

// A host setting the tests assign like a field.
template <typename T>
class HostSetting {
public:
    using Apply = void (*)(vsthost::Host& host, T value);
    HostSetting(vsthost::Host& host, Apply apply) : host(host), apply(apply) {}
    HostSetting& operator=(T value)
    {
        apply(host, value);
        return *this;
    }

private:
    vsthost::Host& host;
    Apply apply;
};

// The host's record, read like a list.
class RecordedCalls {
public:
    explicit RecordedCalls(vsthost::HostTraffic& traffic) : traffic(traffic) {}
    std::size_t size() const { return traffic.Count(); }
    bool empty() const { return traffic.Count() == 0; }
    void clear() { traffic.Clear(); }
    const HostCall& operator[](std::size_t position) const { return traffic.At(position); }

    struct Iterator {
        const vsthost::HostTraffic* traffic;
        std::size_t position;
        const HostCall& operator*() const { return traffic->At(position); }
        Iterator& operator++()
        {
            ++position;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return position != other.position; }
    };
    Iterator begin() const { return {&traffic, 0}; }
    Iterator end() const { return {&traffic, traffic.Count()}; }

private:
    vsthost::HostTraffic& traffic;
};

class RecordingHost : public vsthost::Host {
public:
    HostSetting<std::string> productString{*this, [](Host& h, std::string text) { h.SetProductString(text); }};
    HostSetting<VstIntPtr> vendorVersion{*this, [](Host& h, VstIntPtr v) { h.SetVendorVersion(v); }};
    // The time info to answer, or null for no answer.
    HostSetting<const VstTimeInfo*> timeInfo{*this, [](Host& h, const VstTimeInfo* info) {
                                                  if (info)
                                                      h.SetTimeInfo(*info);
                                                  else
                                                      h.ClearTimeInfo();
                                              }};
    HostSetting<VstIntPtr> processEventsAnswer{*this, [](Host& h, VstIntPtr a) { h.SetProcessEventsAnswer(a); }};
    RecordedCalls calls{Traffic()};

    // Requests that named no record a host holds, for instance those made during
    // VSTPluginMain, before the host could know the record.
    static inline const struct {
        int load() const { return vsthost::Host::UnroutedCalls(); }
    } unattributedCalls{};

    std::vector<VstInt32> Opcodes() const { return Traffic().Opcodes(); }
};

// One plug-in instance from the entry point, closed with effClose at the end.
// Without a host the instance gets a null host callback.
class PluginInstance {
public:
    explicit PluginInstance(RecordingHost* host = nullptr)
    {
        instance.Create(&VSTPluginMain, host);
        effect = instance.Effect();
    }
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f)
    {
        return instance.Dispatch(opcode, index, value, ptr, opt);
    }
    TarnwellAmp& Amp() { return *static_cast<TarnwellAmp*>(EffectFromRecord(effect)); }
    float Get(int index) { return instance.GetParameter(index); }
    void Set(int index, float value) { instance.SetParameter(index, value); }

    // The host's usual start: open, rate, block size, switch on. The noise seed is
    // shared by the process, so it is fixed first: two instances prepared with the
    // same seed produce the same samples.
    void PrepareAudio(int blockSize = 512, float rate = 44100.0f, std::uint32_t seed = 1)
    {
        instance.Open();
        denormalSeed.store(seed);
        instance.SetSampleRate(rate);
        instance.SetBlockSize(blockSize);
        instance.Resume();
    }

    vsthost::Instance instance;
    AEffect* effect = nullptr;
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
