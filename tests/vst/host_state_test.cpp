// What a host and a saved project see of the plug-in's state: values from the
// host and the editor, restored chunks, program changes, block sizes, event
// lists and the effect record of differently built plug-ins.
#include "IHostIdentity.h"
#include "TestEffect.h"
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Chunk(bool header, const std::vector<double>& values)
{
    Bytes b;
    auto put = [&b](const void* p, std::size_t n) {
        const auto* bytes = static_cast<const std::uint8_t*>(p);
        b.insert(b.end(), bytes, bytes + n); // the test machines are little-endian, like the format
    };
    if (header) {
        const std::uint32_t magic = 0x70666674, version = 0x00010000;
        put(&magic, 4);
        put(&version, 4);
    }
    for (double v : values) put(&v, 8);
    return b;
}

VstIntPtr SetChunk(PluginInstance& plugin, bool bank, Bytes bytes)
{
    return plugin.Dispatch(effSetChunk, bank ? 0 : 1, static_cast<VstIntPtr>(bytes.size()), bytes.data());
}

Bytes GetChunk(PluginInstance& plugin, bool bank)
{
    void* data = nullptr;
    const VstIntPtr size = plugin.Dispatch(effGetChunk, bank ? 0 : 1, 0, &data);
    if (size <= 0 || !data) return {};
    return Bytes(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

std::vector<double> Values(PluginInstance& plugin)
{
    std::vector<double> v;
    for (int i = 0; i < TarnwellAmp::ParameterTotal; ++i) v.push_back(plugin.Amp().Parameter(i)->value);
    return v;
}

std::vector<double> Stored(PluginInstance& plugin, int program)
{
    const IByteBuffer& state = plugin.Amp().Preset(program)->state;
    std::vector<double> v(static_cast<std::size_t>(state.Size() / 8));
    if (!v.empty()) std::memcpy(v.data(), state.Data(), v.size() * 8);
    return v;
}

const std::vector<double> factoryDirty = {0.5, 0.3, 0.5, 0.5, 1.0};

std::string ParameterText(PluginInstance& plugin, int index, float normalized)
{
    char text[64];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(plugin.Dispatch(effVendorSpecific, effGetParamDisplay, index, text, normalized), 0xBEEF);
    return text;
}

// Peak of a double block of the amplifier for the given input.
double PeakOut(PluginInstance& plugin, std::vector<double> in)
{
    const int frames = static_cast<int>(in.size());
    std::vector<double> in2(in.size(), 0.0), out0(in.size(), 1.0), out1(in.size(), 1.0);
    double* ins[2] = {in.data(), in2.data()};
    double* outs[2] = {out0.data(), out1.data()};
    plugin.effect->processDoubleReplacing(plugin.effect, ins, outs, frames);
    double peak = 0.0;
    for (double s : out0) peak = std::isfinite(s) ? std::max(peak, std::fabs(s)) : HUGE_VAL;
    return peak;
}

TEST(HostState, RestoredBankSurvivesTheNextProgramChange)
{
    PluginInstance plugin;
    const std::vector<double> restored = {0.5, 0.8, 0.5, 0.5, 0.0};
    ASSERT_EQ(SetChunk(plugin, true, Chunk(true, restored)), 1);

    plugin.Dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(Values(plugin), restored) << "reselecting the current program";

    plugin.Dispatch(effSetProgram, 0, 1);
    plugin.Dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(Values(plugin), restored) << "leaving the program and coming back";
}

// A host that sends back the values it just read (many do after loading) has
// edited nothing: switching programs must not store them over a factory preset.
TEST(HostState, EchoedValuesAreNoEdit)
{
    PluginInstance plugin;
    for (int i = 0; i < TarnwellAmp::ParameterTotal; ++i) plugin.Set(i, plugin.Get(i));
    plugin.Dispatch(effSetProgram, 0, 1);
    plugin.Dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(Values(plugin), factoryDirty);

    // The same after a program load, where the values are the preset's own.
    plugin.Dispatch(effSetProgram, 0, 1);
    for (int i = 0; i < TarnwellAmp::ParameterTotal; ++i) plugin.Set(i, plugin.Get(i));
    plugin.Dispatch(effSetProgram, 0, 0);
    plugin.Dispatch(effSetProgram, 0, 1);
    EXPECT_EQ(Values(plugin), (std::vector<double>{0.5, 0.1, 0.5, 0.5, 0.0})) << "Clean keeps its exact values";

    // A NaN changes nothing either.
    plugin.Dispatch(effSetProgram, 0, 0);
    plugin.Set(1, std::numeric_limits<float>::quiet_NaN());
    plugin.Dispatch(effSetProgram, 0, 1);
    plugin.Dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(Values(plugin), factoryDirty);

    // A real edit is kept in the program being left.
    plugin.Set(1, 0.75f);
    plugin.Dispatch(effSetProgram, 0, 1);
    plugin.Dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(Values(plugin)[1], 0.75);

    // And so is an edit made in the editor.
    plugin.Amp().SetParameterFromGUI(2, 0.25);
    plugin.Dispatch(effSetProgram, 0, 1);
    plugin.Dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(Values(plugin)[2], 0.25);
}

TEST(HostState, ChunksWithoutOneWholeValueAreRefused)
{
    // The empty chunk, the magic alone, the header alone, the header and 7 bytes,
    // and 7 bytes without a header.
    const struct {
        bool header;
        std::size_t size;
    } cases[] = {{false, 0}, {true, 4}, {true, 8}, {true, 15}, {false, 7}};
    for (bool bank : {true, false}) {
        for (const auto& c : cases) {
            Bytes copy = Chunk(c.header, {0.9, 0.9});
            copy.resize(c.size);
            copy.reserve(1); // a valid pointer even for the empty chunk
            SCOPED_TRACE(std::string(bank ? "bank" : "program") + " of " + std::to_string(c.size) + " bytes");
            PluginInstance plugin;
            plugin.Set(0, 0.25f);
            const std::vector<double> before = Values(plugin);
            const std::vector<double> storedBefore = Stored(plugin, 0);
            EXPECT_EQ(plugin.Dispatch(effSetChunk, bank ? 0 : 1, static_cast<VstIntPtr>(copy.size()), copy.data()),
                      0);
            EXPECT_EQ(Values(plugin), before);
            EXPECT_EQ(Stored(plugin, 0), storedBefore);
        }
    }
    // A chunk cut part-way through the values still takes what it holds.
    PluginInstance plugin;
    EXPECT_EQ(SetChunk(plugin, false, Chunk(true, {0.1, 0.2})), 0);
    EXPECT_EQ(Values(plugin), (std::vector<double>{0.1, 0.2, 0.0, 0.5, 1.0}));
}

TEST(HostState, TextOfANormalisedValueNamesWhatSettingItSelects)
{
    PluginInstance plugin;
    const struct {
        int index;
        float normalized;
        const char* text;
    } cases[] = {
        {4, 0.0f, "Clean"}, {4, 0.25f, "Clean"}, {4, 0.49f, "Clean"}, {4, 0.5f, "Dirty"},
        {4, 0.75f, "Dirty"}, {4, 1.0f, "Dirty"}, {4, -3.0f, "Clean"}, {4, 7.0f, "Dirty"},
        {0, 0.75f, "0.750"}, {1, 0.0f, "0"},       {2, 1.0f, "1.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParameterText(plugin, c.index, c.normalized), c.text) << c.index << " at " << c.normalized;
        if (c.index == 4 && c.normalized >= 0.0f && c.normalized <= 1.0f) {
            plugin.Set(4, c.normalized);
            char shown[64];
            plugin.Dispatch(effGetParamDisplay, 4, 0, shown);
            EXPECT_STREQ(shown, c.text) << "after setting " << c.normalized;
        }
    }
}

TEST(HostState, ImpossibleBlockSizesChangeNothing)
{
    PluginInstance plugin;
    plugin.PrepareAudio(256);
    const std::uint32_t seed = denormalSeed.load();
    const double noise = plugin.Amp().Model().NoiseTable[100];
    for (VstIntPtr bad : {VstIntPtr{0}, VstIntPtr{-1}, VstIntPtr{(1 << 20) + 1}, VstIntPtr{INT32_MAX},
                          static_cast<VstIntPtr>(INT32_MAX) + 1}) {
        plugin.Dispatch(effSetBlockSize, 0, bad);
        EXPECT_EQ(plugin.Amp().BlockSize(), 256) << bad;
        EXPECT_EQ(denormalSeed.load(), seed) << "no reset for " << bad;
        EXPECT_EQ(plugin.Amp().Model().NoiseTable[100], noise) << bad;
    }
    // Double-precision processing still makes sound.
    std::vector<double> in(256);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = 0.5 * std::sin(0.05 * static_cast<double>(i));
    EXPECT_GT(PeakOut(plugin, in), 0.01);
    // A real size is taken, and resets.
    plugin.Dispatch(effSetBlockSize, 0, 512);
    EXPECT_EQ(plugin.Amp().BlockSize(), 512);
    EXPECT_NE(denormalSeed.load(), seed);
}

TEST(HostState, ValuesOutsideZeroToOneAreClampedOnEveryPath)
{
    PluginInstance plugin;
    plugin.PrepareAudio(256);
    plugin.Set(0, -1.0f);
    plugin.Set(1, 2.5f);
    plugin.Set(4, -1.0f);
    EXPECT_EQ(Values(plugin)[0], 0.0);
    EXPECT_EQ(Values(plugin)[1], 1.0);
    EXPECT_EQ(Values(plugin)[4], 0.0);
    EXPECT_EQ(plugin.Get(0), 0.0f);
    char shown[64];
    plugin.Dispatch(effGetParamDisplay, 0, 0, shown);
    EXPECT_STREQ(shown, "0");
    plugin.Dispatch(effGetParamDisplay, 4, 0, shown);
    EXPECT_STREQ(shown, "Clean");

    // Channel pushed below 0 is Clean, and Clean plays.
    plugin.Set(0, 0.5f);
    std::vector<double> in(256);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = 0.5 * std::sin(0.05 * static_cast<double>(i));
    EXPECT_GT(PeakOut(plugin, in), 0.01);

    // What is saved is what is heard, and comes back the same.
    const Bytes saved = GetChunk(plugin, false);
    ASSERT_EQ(saved.size(), 48u);
    double channel = 0.0;
    std::memcpy(&channel, &saved[40], 8);
    EXPECT_EQ(channel, 0.0);
    const std::vector<double> before = Values(plugin);
    ASSERT_EQ(SetChunk(plugin, false, saved), 1);
    EXPECT_EQ(Values(plugin), before);
}

TEST(HostState, AbsurdInputIsForgottenByTheSecondBlock)
{
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel ? "Dirty" : "Clean");
        PluginInstance plugin;
        plugin.PrepareAudio(512);
        plugin.Set(4, static_cast<float>(channel));
        for (double absurd : {1e30, 1e100, -1e300, std::numeric_limits<double>::max()}) {
            std::vector<double> burst(512, 0.0);
            burst[10] = absurd;
            EXPECT_LT(PeakOut(plugin, burst), HUGE_VAL) << absurd << ": the block itself stays finite";
            EXPECT_LE(PeakOut(plugin, std::vector<double>(512, 0.0)), 2.0) << absurd << ": under +6 dBFS after";
        }
        // The float path never sees an infinity either.
        std::vector<float> in0(512, 0.0f), in1(512, 0.0f), out0(512), out1(512);
        in0[3] = std::numeric_limits<float>::max();
        in1[3] = std::numeric_limits<float>::max();
        float* ins[2] = {in0.data(), in1.data()};
        float* outs[2] = {out0.data(), out1.data()};
        plugin.effect->processReplacing(plugin.effect, ins, outs, 512);
        for (float s : out0) ASSERT_TRUE(std::isfinite(s));
    }
}

// The event list is variable-length; hosts send many events in one call.
TEST(HostState, LongEventListsAreReadWhole)
{
    for (int count : {3, 100}) {
        RecordingHost host;
        PluginInstance plugin(&host);
        std::vector<VstMidiEvent> midi(static_cast<std::size_t>(count));
        const std::size_t bytes = sizeof(VstEvents) + sizeof(VstEvent*) * static_cast<std::size_t>(count);
        std::unique_ptr<std::uint8_t[]> storage(new std::uint8_t[bytes]());
        auto* list = reinterpret_cast<VstEvents*>(storage.get());
        list->numEvents = count;
        VstEvent** slots = &list->events[0];
        for (int i = 0; i < count; ++i) {
            VstMidiEvent& m = midi[static_cast<std::size_t>(i)];
            m.type = kVstMidiType;
            m.byteSize = sizeof m;
            m.deltaFrames = i;
            m.midiData[0] = static_cast<char>(0x90);
            m.midiData[1] = static_cast<char>(i);
            m.midiData[2] = 100;
            slots[i] = reinterpret_cast<VstEvent*>(&m);
        }
        EXPECT_EQ(plugin.Dispatch(effProcessEvents, 0, 0, list), 1);
        // Each MIDI event goes back to the host, in order.
        std::vector<int> deltas;
        for (const HostCall& c : host.calls)
            if (c.opcode == audioMasterProcessEvents && !c.events.empty()) deltas.push_back(c.events[0].deltaFrames);
        ASSERT_EQ(deltas.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) EXPECT_EQ(deltas[static_cast<std::size_t>(i)], i);
    }
}

// The editor's gestures reach the host as begin, automate, end: with the
// parameter's index, and the value in opt.
TEST(HostState, EditGesturesCarryIndexAndValue)
{
    RecordingHost host;
    PluginInstance plugin(&host);
    plugin.Amp().HostBeginEdit(3);
    plugin.Amp().SetParameterFromGUI(3, 0.25);
    plugin.Amp().HostEndEdit(3);
    ASSERT_EQ(host.calls.size(), 3u);
    const VstInt32 opcodes[] = {audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(host.calls[i].opcode, opcodes[i]);
        EXPECT_EQ(host.calls[i].index, 3);
        EXPECT_EQ(host.calls[i].value, 0);
        EXPECT_EQ(host.calls[i].effect, plugin.effect);
    }
    EXPECT_EQ(host.calls[1].opt, 0.25f);
    EXPECT_EQ(host.calls[0].opt, 0.0f);
}

// A host that fills the whole product-string buffer without a terminator.
TEST(HostState, UnterminatedProductStringIsCutInsideTheBuffer)
{
    static const audioMasterCallback fill = [](AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr,
                                               float) -> VstIntPtr {
        if (opcode != audioMasterGetProductString || !ptr) return 0;
        auto* text = static_cast<char*>(ptr);
        std::memset(text, 'x', 256);
        std::memcpy(text, "REAPER", 6);
        return 1;
    };
    AEffect* effect = VSTPluginMain(fill);
    ASSERT_NE(effect, nullptr);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(EffectFromRecord(effect)->hostKind, HostReaper);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

// ---- Plug-ins built differently from the amplifier ----

struct EffectShape {
    const char* what;
    const char* channels;
    int presets;
    bool chunks;
    bool instrument;
    VstInt32 flags;
    VstInt32 programs;
};

EffectShape currentShape;

class ShapedEffect : public IVstEffect {
public:
    explicit ShapedEffect(audioMasterCallback host)
        : IVstEffect(host, 2, currentShape.channels, currentShape.presets, "Shaped", "Shaped", "Test", 0x00010000,
                     0x53687064, 0x54657374, 0, false, currentShape.chunks, currentShape.instrument)
    {
        Parameter(0)->DefineContinuous("A", 0.5, 0.0, 1.0, 0.01, "");
        Parameter(1)->DefineEnumerated("B", 0, 3);
    }
};

IVstEffect* MakeShaped(audioMasterCallback host) { return new ShapedEffect(host); }

TEST(EffectRecord, FlagsFollowHowThePluginIsBuilt)
{
    const EffectShape shapes[] = {
        {"amplifier-like", "1-1 2-2", 16, false, false, 0x1018, 16},
        {"chunks", "1-1 2-2", 4, true, false, 0x1038, 4},
        {"instrument", "1-1 2-2", 4, false, true, 0x1118, 4},
        {"stereo only", "2-2", 4, false, false, 0x1010, 4},
        {"chunked stereo instrument", "2-2", 2, true, true, 0x1130, 2},
        {"no presets", "1-1 2-2", 0, false, false, 0x1018, 1},
    };
    for (const EffectShape& shape : shapes) {
        currentShape = shape;
        AEffect* effect = CreateEffectRecord(&MakeShaped, nullptr);
        ASSERT_NE(effect, nullptr) << shape.what;
        EXPECT_EQ(effect->flags, shape.flags) << shape.what;
        EXPECT_EQ(effect->numPrograms, shape.programs) << shape.what;
        EXPECT_EQ(EffectFromRecord(effect)->PresetCount(), std::max(shape.presets, 1)) << shape.what;
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
}

// Host automation carrying a NaN or an infinity reaches neither the editor's
// controls nor the parameter; a real value reaches both, clamped.
TEST(EditorPath, NonFiniteHostValuesStopBeforeTheEditor)
{
    currentShape = {"plain", "1-1 2-2", 1, false, false, 0, 1};
    AEffect* effect = CreateEffectRecord(&MakeShaped, nullptr);
    ASSERT_NE(effect, nullptr);
    auto* editor = new FakeEditor();
    EffectFromRecord(effect)->AttachEditor(editor);
    editor->applied.clear();
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
        effect->setParameter(effect, 0, bad);
    EXPECT_TRUE(editor->applied.empty());
    EXPECT_EQ(EffectFromRecord(effect)->Parameter(0)->value, 0.5);

    effect->setParameter(effect, 0, 1.5f);
    ASSERT_EQ(editor->applied.size(), 1u);
    EXPECT_EQ(editor->applied[0].value, 1.0);
    EXPECT_TRUE(editor->applied[0].isNormalized);

    // An edit from the editor re-syncs the bound controls too: had automation
    // moved the control between its change and this call, the panel would
    // otherwise keep showing a value the parameter no longer holds.
    EffectFromRecord(effect)->SetParameterFromGUI(0, 0.25);
    ASSERT_EQ(editor->applied.size(), 2u);
    EXPECT_EQ(editor->applied[1].value, 0.25);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

} // namespace
