// A tiny VST 2 effect for testing tarnwell-render: it sums its two inputs and
// writes sum * gain to both outputs, where gain = 2 * "Gain" and halved on the
// "Dirty" channel. It also checks how it is hosted: a host that breaks the calling
// order, exceeds the block size or reports a wrong transport position gets a
// constant kHostFault signal instead of audio, which the tests cannot mistake.
//
// Built in variants: FIXTURE_MAIN_ONLY exports the entry point under the name
// "main" only, FIXTURE_NO_ENTRY exports no entry point, FIXTURE_BAD_MAGIC returns
// an effect record without the magic, FIXTURE_SPLITS writes the second output
// negated from frame kSplitFrame on (the two outputs are identical before it),
// FIXTURE_CHUNKS keeps its state in chunks: "FXST" and the two parameters as
// floats; it refuses any other bytes.
#include "Vst2Abi.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#define FIXTURE_EXPORT extern "C" __declspec(dllexport)
#else
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr float kHostFault = 0.75f;
[[maybe_unused]] constexpr double kSplitFrame = 1000.0;

struct Program {
    const char* name;
    float gain;
    float channel;
};
// The two named sounds in the order the amplifier has them, then a spare.
constexpr Program kPrograms[] = {{"Dirty", 0.5f, 1.0f}, {"Clean", 0.5f, 0.0f}, {"Init", 0.5f, 1.0f}};
constexpr int kProgramCount = 3;

struct Fixture {
    AEffect effect{};
    audioMasterCallback host = nullptr;
    float params[2] = {0.5f, 1.0f}; // Gain, Channel
    int program = 0;
    float sampleRate = 0.0f;
    VstIntPtr blockSize = 0;
    bool open = false;
    bool running = false;
    bool fault = false;
    double framesDone = 0.0;
    unsigned char chunk[12] = {'F', 'X', 'S', 'T'};
};

Fixture* Self(AEffect* e) { return static_cast<Fixture*>(e->object); }

void Copy(void* ptr, const char* text, std::size_t capacity)
{
    if (!ptr) return;
    std::snprintf(static_cast<char*>(ptr), capacity, "%s", text);
}

VstIntPtr Dispatch(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    Fixture* f = Self(e);
    switch (opcode) {
    case effOpen:
        f->open = true;
        return 0;
    case effClose:
        delete f;
        return 0;
    case effSetSampleRate:
        f->sampleRate = opt;
        return 0;
    case effSetBlockSize:
        f->blockSize = value;
        return 0;
    case effMainsChanged:
        // Settings arrive before processing is switched on.
        if (value && (!f->open || f->sampleRate <= 0.0f || f->blockSize <= 0)) f->fault = true;
        f->running = value != 0;
        f->framesDone = 0.0;
        return 0;
    case effSetProgram:
        if (value >= 0 && value < kProgramCount) {
            f->program = static_cast<int>(value);
            f->params[0] = kPrograms[value].gain;
            f->params[1] = kPrograms[value].channel;
        }
        return 0;
    case effGetProgram:
        return f->program;
    case effGetProgramName:
        Copy(ptr, kPrograms[f->program].name, kVstMaxProgNameLen);
        return 0;
    case effGetProgramNameIndexed:
        if (index < 0 || index >= kProgramCount) return 0;
        Copy(ptr, kPrograms[index].name, kVstMaxProgNameLen);
        return 1;
    case effGetParamName:
        if (index == 0) Copy(ptr, "Gain", kVstMaxParamStrLen);
        if (index == 1) Copy(ptr, "Channel", kVstMaxParamStrLen);
        return 0;
    case effGetParamLabel:
        if (index == 0) Copy(ptr, "x", kVstMaxParamStrLen);
        return 0;
    case effGetParamDisplay:
        if (index == 0 && ptr) std::snprintf(static_cast<char*>(ptr), kVstMaxParamStrLen, "%.2f", 2.0 * f->params[0]);
        if (index == 1) Copy(ptr, f->params[1] >= 0.5f ? "Dirty" : "Clean", kVstMaxParamStrLen);
        return 0;
#ifdef FIXTURE_CHUNKS
    case effGetChunk:
        std::memcpy(f->chunk + 4, f->params, sizeof f->params);
        *static_cast<void**>(ptr) = f->chunk;
        return sizeof f->chunk;
    case effSetChunk:
        if (value != sizeof f->chunk || std::memcmp(ptr, "FXST", 4) != 0) return 0;
        std::memcpy(f->params, static_cast<const unsigned char*>(ptr) + 4, sizeof f->params);
        return 1;
#endif
    case effGetEffectName:
        Copy(ptr, "Fixture", kVstMaxEffectNameLen);
        return 1;
    case effGetVendorString:
        Copy(ptr, "Tarnwell tests", kVstMaxVendorStrLen);
        return 1;
    default:
        return 0;
    }
}

void SetParameter(AEffect* e, VstInt32 index, float value)
{
    if (index >= 0 && index < 2) Self(e)->params[index] = value;
}

float GetParameter(AEffect* e, VstInt32 index) { return index >= 0 && index < 2 ? Self(e)->params[index] : 0.0f; }

// True when this block is hosted as promised.
bool HostedWell(Fixture* f, VstInt32 frames)
{
    if (!f->running || frames < 0 || frames > f->blockSize) return false;
    const auto* time = reinterpret_cast<const VstTimeInfo*>(f->host(&f->effect, audioMasterGetTime, 0, 0, nullptr, 0));
    if (!time || time->samplePos != f->framesDone || time->sampleRate != f->sampleRate) return false;
    if (f->host(&f->effect, audioMasterGetSampleRate, 0, 0, nullptr, 0) != static_cast<VstIntPtr>(f->sampleRate))
        return false;
    return f->host(&f->effect, audioMasterGetBlockSize, 0, 0, nullptr, 0) == f->blockSize;
}

template <typename T> void Run(AEffect* e, T** in, T** out, VstInt32 frames)
{
    Fixture* f = Self(e);
    if (!HostedWell(f, frames)) f->fault = true;
    const T gain = static_cast<T>(2.0f * f->params[0] * (f->params[1] >= 0.5f ? 0.5f : 1.0f));
    for (VstInt32 i = 0; i < frames; ++i) {
        const T y = f->fault ? static_cast<T>(kHostFault) : (in[0][i] + in[1][i]) * gain;
        out[0][i] = y;
        out[1][i] = y;
#ifdef FIXTURE_SPLITS
        if (f->framesDone + i >= kSplitFrame) out[1][i] = -y;
#endif
    }
    f->framesDone += frames;
}

void ProcessFloat(AEffect* e, float** in, float** out, VstInt32 frames) { Run(e, in, out, frames); }
void ProcessDouble(AEffect* e, double** in, double** out, VstInt32 frames) { Run(e, in, out, frames); }

[[maybe_unused]] AEffect* Create(audioMasterCallback host)
{
    // Hosts must answer before any effect record exists.
    if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0) != 2400) return nullptr;
    char product[64] = {};
    host(nullptr, audioMasterGetProductString, 0, 0, product, 0);
    if (std::strcmp(product, "tarnwell-render") != 0) return nullptr;

    auto* f = new Fixture;
    f->host = host;
    AEffect& e = f->effect;
#ifdef FIXTURE_BAD_MAGIC
    e.magic = FourCharCode('V', 's', 't', 'X');
#else
    e.magic = kEffectMagic;
#endif
    e.dispatcher = &Dispatch;
    e.setParameter = &SetParameter;
    e.getParameter = &GetParameter;
    e.numPrograms = kProgramCount;
    e.numParams = 2;
    e.numInputs = 2;
    e.numOutputs = 2;
    e.flags = effFlagsCanReplacing | effFlagsCanDoubleReplacing;
#ifdef FIXTURE_CHUNKS
    e.flags |= effFlagsProgramChunks;
#endif
    e.ioRatio = 1.0f;
    e.object = f;
    e.uniqueID = FourCharCode('T', 'f', 'i', 'x');
    e.version = 10203;
    e.processReplacing = &ProcessFloat;
    e.processDoubleReplacing = &ProcessDouble;
    return &e;
}

} // namespace

#if defined(FIXTURE_MAIN_ONLY)
FIXTURE_EXPORT AEffect* FixtureMain(audioMasterCallback host) __asm__("main");
FIXTURE_EXPORT AEffect* FixtureMain(audioMasterCallback host) { return Create(host); }
#elif defined(FIXTURE_NO_ENTRY)
FIXTURE_EXPORT int FixtureVersion() { return 1; }
#else
FIXTURE_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) { return Create(host); }
#endif
