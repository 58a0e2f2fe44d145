#pragma once
// A scripted plug-in for the host library's tests, linked into the test program:
// it keeps a journal of the dispatcher calls it gets and asks its host only when a
// test tells it to.
#include "Vst2Abi.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

struct Dispatched {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    void* ptr;
    float opt;
};

// What a fake asked its host while it was being closed, and the answers.
struct CloseRequests {
    VstIntPtr version = -1;
    VstIntPtr product = -1;
};

struct FakeEffect {
    AEffect effect{};
    audioMasterCallback host = nullptr;
    std::vector<Dispatched>* journal = nullptr; // outlives the fake: the close is written to it
    CloseRequests* askOnClose = nullptr;
    bool hasEditor = false;
    ERect rect{0, 0, 357, 432};
    float params[4] = {};
    VstInt32 program = 0;
    std::vector<std::uint8_t> chunk;
    std::vector<std::uint8_t> received;
    VstInt32 receivedIndex = -1;

    VstIntPtr Ask(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return host(&effect, opcode, index, value, ptr, opt);
    }

    static FakeEffect& Of(AEffect* e) { return *static_cast<FakeEffect*>(e->object); }

    static VstIntPtr Dispatch(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
    {
        FakeEffect& f = Of(e);
        if (f.journal) f.journal->push_back({opcode, index, value, ptr, opt});
        switch (opcode) {
        case effClose:
            if (f.askOnClose) {
                char text[64] = {};
                f.askOnClose->version = f.Ask(audioMasterVersion);
                f.askOnClose->product = f.Ask(audioMasterGetProductString, 0, 0, text);
            }
            delete &f;
            return 0;
        case effGetProgram:
            return f.program;
        case effSetProgram:
            f.program = static_cast<VstInt32>(value);
            return 0;
        case effGetEffectName:
        case effGetVendorString:
        case effGetProductString:
        case effGetProgramName:
            std::snprintf(static_cast<char*>(ptr), 32, "text %d", static_cast<int>(opcode));
            return 1;
        case effGetParamName:
        case effGetParamDisplay:
        case effGetParamLabel:
        case effGetProgramNameIndexed:
            std::snprintf(static_cast<char*>(ptr), 32, "text %d/%d", static_cast<int>(opcode), static_cast<int>(index));
            return 1;
        case effGetChunk:
            if (f.chunk.empty()) return 0;
            *static_cast<void**>(ptr) = f.chunk.data();
            return static_cast<VstIntPtr>(f.chunk.size());
        case effSetChunk:
            f.receivedIndex = index;
            f.received.assign(static_cast<std::uint8_t*>(ptr), static_cast<std::uint8_t*>(ptr) + value);
            return value > 0 ? 1 : 0;
        case effEditGetRect:
            if (!f.hasEditor) return 0;
            *static_cast<ERect**>(ptr) = &f.rect;
            return 1;
        case effEditOpen:
            return f.hasEditor ? 1 : 0;
        case effEditClose:
            return f.hasEditor ? 1 : 0;
        default:
            return 0;
        }
    }

    static void SetParameter(AEffect* e, VstInt32 index, float value)
    {
        if (index >= 0 && index < 4) Of(e).params[index] = value;
    }
    static float GetParameter(AEffect* e, VstInt32 index)
    {
        return index >= 0 && index < 4 ? Of(e).params[index] : -1.0f;
    }

    // Two channels: replacing doubles the input, double replacing triples it, the
    // accumulating call adds the input to the output.
    static void Replacing(AEffect*, float** in, float** out, VstInt32 frames)
    {
        for (int c = 0; c < 2; ++c)
            for (VstInt32 i = 0; i < frames; ++i) out[c][i] = 2.0f * in[c][i];
    }
    static void DoubleReplacing(AEffect*, double** in, double** out, VstInt32 frames)
    {
        for (int c = 0; c < 2; ++c)
            for (VstInt32 i = 0; i < frames; ++i) out[c][i] = 3.0 * in[c][i];
    }
    static void Accumulating(AEffect*, float** in, float** out, VstInt32 frames)
    {
        for (int c = 0; c < 2; ++c)
            for (VstInt32 i = 0; i < frames; ++i) out[c][i] += in[c][i];
    }

    explicit FakeEffect(audioMasterCallback callback) : host(callback)
    {
        effect.magic = kEffectMagic;
        effect.dispatcher = &Dispatch;
        effect.setParameter = &SetParameter;
        effect.getParameter = &GetParameter;
        effect.process = &Accumulating;
        effect.processReplacing = &Replacing;
        effect.processDoubleReplacing = &DoubleReplacing;
        effect.numParams = 4;
        effect.numInputs = 2;
        effect.numOutputs = 2;
        effect.flags = effFlagsCanReplacing | effFlagsCanDoubleReplacing;
        effect.object = this;
    }
};

// Entry points. The quiet one asks nothing; the asking one asks for the host's
// version and product string before it has a record to name, as some plug-ins do.
inline AEffect* QuietEntry(audioMasterCallback host)
{
    return &(new FakeEffect(host))->effect;
}

inline thread_local char askedProduct[64];

inline AEffect* AskingEntry(audioMasterCallback host)
{
    if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) != 2400) return nullptr;
    std::memset(askedProduct, 0, sizeof askedProduct);
    host(nullptr, audioMasterGetProductString, 0, 0, askedProduct, 0.0f);
    return QuietEntry(host);
}
