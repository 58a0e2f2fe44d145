// The dispatcher: fixed answers, names and texts, pins, programs, speaker
// arrangements, sample rate and block size.
#include "ScopedUserSettings.h"
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// 2^32 as a value checks that VstIntPtr arguments are not cut to 32 bits, where 2^32 would become
// 0 and 2^32 + 1 would become 1, both accepted values.
constexpr VstIntPtr kBeyond32Bits = static_cast<VstIntPtr>(1) << 32;

// One dispatcher call with its expected return; value is pointer-sized so it can carry numbers
// past 32 bits.
struct ScalarCase {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    VstIntPtr expected;
};

class DispatcherAnswer : public ::testing::TestWithParam<ScalarCase> {};

// Fixed answers and opcodes the plug-in does not handle; a buffer passed along
// must come back untouched.
TEST_P(DispatcherAnswer, ReturnsExpectedValueAndWritesNothing)
{
    const ScalarCase& c = GetParam();
    PluginInstance plugin;
    char buffer[256];
    // The buffer is filled with '#' so any byte the plug-in writes shows; opt is 0.5 in every
    // case.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(plugin.Dispatch(c.opcode, c.index, c.value, buffer, 0.5f), c.expected) << "opcode " << c.opcode;
    for (char ch : buffer) ASSERT_EQ(ch, '#') << "opcode " << c.opcode << " wrote into the buffer";
}

// effCanBeAutomated answers 1 for every index tried, 99 included. The vendor display request
// answers 0xBEEF even for a parameter that does not exist, yet writes nothing, and kBeyond32Bits +
// 1 must not be taken as parameter 1. Vendor index 6 answers 0.
INSTANTIATE_TEST_SUITE_P(
    Fixed, DispatcherAnswer,
    ::testing::Values(ScalarCase{effGetVstVersion, 0, 0, 2400}, ScalarCase{effIdentify, 0, 0, 0x4E764566},
                      ScalarCase{effGetPlugCategory, 0, 0, 1}, ScalarCase{effCanBeAutomated, 0, 0, 1},
                      ScalarCase{effCanBeAutomated, 4, 0, 1}, ScalarCase{effCanBeAutomated, 99, 0, 1},
                      ScalarCase{effProcessVarIo, 0, 0, 0}, ScalarCase{effGetProgram, 0, 0, 0},
                      ScalarCase{effEditIdle, 0, 0, 0}, ScalarCase{effIdle, 0, 0, 0},
                      // effGetParamDisplay through the vendor door, for a parameter that does not exist
                      ScalarCase{effVendorSpecific, effGetParamDisplay, 5, 0xBEEF},
                      ScalarCase{effVendorSpecific, effGetParamDisplay, -1, 0xBEEF},
                      ScalarCase{effVendorSpecific, effGetParamDisplay, kBeyond32Bits + 1, 0xBEEF},
                      ScalarCase{effVendorSpecific, 6, 0, 0}));

// Opcodes not handled, including negative and large numbers, answer 0; effSetBypass and
// effSetProcessPrecision answer 0 even with a value of 1.
INSTANTIATE_TEST_SUITE_P(Unhandled, DispatcherAnswer,
                         ::testing::Values(ScalarCase{-1, 0, 0, 0}, ScalarCase{9, 0, 0, 0},
                                           ScalarCase{effString2Parameter, 0, 0, 0}, ScalarCase{effSetBypass, 0, 1, 0},
                                           ScalarCase{effGetVendorVersion, 0, 0, 0},
                                           ScalarCase{effGetTailSize, 0, 0, 0},
                                           ScalarCase{effGetParameterProperties, 0, 0, 0}, ScalarCase{70, 0, 0, 0},
                                           ScalarCase{effStartProcess, 0, 0, 0}, ScalarCase{effStopProcess, 0, 0, 0},
                                           ScalarCase{effSetProcessPrecision, 0, 1, 0}, ScalarCase{1000, 0, 0, 0}));

// expected is the text the buffer must hold and result the dispatcher's return value.
struct TextCase {
    VstInt32 opcode;
    VstInt32 index;
    const char* expected;
    VstIntPtr result;
    std::size_t bound; // the host's guaranteed buffer size
};

class DispatcherText : public ::testing::TestWithParam<TextCase> {};

// Texts land in the host's buffer, terminated, and never past the size a host
// guarantees for that request.
TEST_P(DispatcherText, CopiesBoundedText)
{
    const TextCase& c = GetParam();
    PluginInstance plugin;
    char buffer[256];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(plugin.Dispatch(c.opcode, c.index, 0, buffer), c.result);
    // The terminator is searched for only within bound bytes, so a text that fits the 256-byte
    // buffer but not the host's guarantee still fails.
    ASSERT_NE(std::memchr(buffer, '\0', c.bound), nullptr) << "no terminator within " << c.bound << " bytes";
    EXPECT_STREQ(buffer, c.expected);
    // Bytes from bound on must still be '#', so writing past the guaranteed size is caught even
    // for a short text.
    for (std::size_t i = c.bound; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << "wrote byte " << i;
}

// Parameter texts get 8 bytes, program names 24, the effect name 32, vendor and product strings
// 64. Programs 0 to 15 answer 1; 16 and -1 answer 0 but still leave an empty, terminated string.
// Display of parameters 0 and 4 shows their defaults.
INSTANTIATE_TEST_SUITE_P(
    Names, DispatcherText,
    ::testing::Values(TextCase{effGetParamName, 0, "Level", 0, 8}, TextCase{effGetParamName, 1, "Drive", 0, 8},
                      TextCase{effGetParamName, 2, "Low", 0, 8}, TextCase{effGetParamName, 3, "High", 0, 8},
                      TextCase{effGetParamName, 4, "Channel", 0, 8}, TextCase{effGetParamLabel, 0, "", 0, 8},
                      TextCase{effGetParamDisplay, 0, "0.500", 0, 8}, TextCase{effGetParamDisplay, 4, "Dirty", 0, 8},
                      TextCase{effGetEffectName, 0, "Tarnwell", 1, 32},
                      TextCase{effGetVendorString, 0, "quillmark", 1, 64},
                      TextCase{effGetProductString, 0, "", 1, 64}, TextCase{effGetProgramName, 0, "Dirty", 0, 24},
                      TextCase{effGetProgramNameIndexed, 0, "Dirty", 1, 24},
                      TextCase{effGetProgramNameIndexed, 1, "Clean", 1, 24},
                      TextCase{effGetProgramNameIndexed, 2, "Init", 1, 24},
                      TextCase{effGetProgramNameIndexed, 15, "Init", 1, 24},
                      TextCase{effGetProgramNameIndexed, 16, "", 0, 24},
                      TextCase{effGetProgramNameIndexed, -1, "", 0, 24}));

TEST(Dispatcher, ParameterTextsForMissingParametersWriteNothing)
{
    PluginInstance plugin;
    for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
        for (VstInt32 index : {-1, 5, 1000}) {
            char buffer[32];
            std::memset(buffer, '#', sizeof buffer);
            // Unlike an out-of-range program name, a missing parameter leaves the buffer
            // untouched, not even a terminator.
            EXPECT_EQ(plugin.Dispatch(opcode, index, 0, buffer), 0);
            for (char ch : buffer) ASSERT_EQ(ch, '#') << "opcode " << opcode << " index " << index;
        }
    }
}

// Every opcode that writes through ptr (or value) survives a null pointer.
TEST(Dispatcher, NullPointersAreRefused)
{
    PluginInstance plugin;
    const struct {
        VstInt32 opcode;
        VstInt32 index;
        VstIntPtr value;
        VstIntPtr expected;
    } cases[] = {
        {effGetProgramName, 0, 0, 0},        {effSetProgramName, 0, 0, 0},   {effGetParamLabel, 0, 0, 0},
        {effGetParamDisplay, 0, 0, 0},       {effGetParamName, 0, 0, 0},     {effEditGetRect, 0, 0, 0},
        {effGetChunk, 0, 0, 0},              {effGetChunk, 1, 0, 0},         {effSetChunk, 0, 48, 0},
        {effSetChunk, 1, 48, 0},             {effProcessEvents, 0, 0, 0},    {effGetProgramNameIndexed, 0, 0, 0},
        {effGetInputProperties, 0, 0, 0},    {effGetOutputProperties, 0, 0, 0}, {effGetEffectName, 0, 0, 0},
        {effGetVendorString, 0, 0, 0},       {effGetProductString, 0, 0, 0}, {effVendorSpecific, 7, 0, 0},
        {effCanDo, 0, 0, 0},                 {effGetMidiKeyName, 0, 0, 0},   {effGetSpeakerArrangement, 0, 0, 1},
        {effSetSpeakerArrangement, 0, 0, 1},
    };
    // Each opcode gets a null ptr; most answer 0, while both speaker arrangement opcodes answer 1.
    for (const auto& c : cases)
        EXPECT_EQ(plugin.Dispatch(c.opcode, c.index, c.value, nullptr), c.expected) << "opcode " << c.opcode;
    // Program 0's name and level are unchanged afterwards, so the null rename and the null chunk
    // did nothing.
    EXPECT_EQ(plugin.Amp().PresetName(0), std::string("Dirty"));
    EXPECT_EQ(plugin.Get(0), 0.5f);
}

TEST(Dispatcher, CanDoAnswersOnlyTimeInfoForAnEffectWithoutMidi)
{
    PluginInstance plugin;
    const struct {
        const char* text;
        VstIntPtr expected;
    } cases[] = {{"receiveVstTimeInfo", 1},  {"ReceiveVstTimeInfo", 0}, {"receiveVstTimeInfo ", 0},
                 {"receiveVstEvents", 0},    {"receiveVstMidiEvent", 0}, {"sendVstEvents", 0},
                 {"sendVstMidiEvent", 0},    {"", 0},                    {"plugAsChannelInsert", 0}};
    // Matching is exact and case-sensitive: a capitalised first letter or a trailing space answers
    // 0. Of all strings tried, only receiveVstTimeInfo answers 1.
    for (const auto& c : cases) {
        // Copied into a std::string because the dispatcher's ptr is a non-const pointer.
        std::string text = c.text;
        EXPECT_EQ(plugin.Dispatch(effCanDo, 0, 0, text.data()), c.expected) << '"' << c.text << '"';
    }
}

TEST(Dispatcher, VendorSpecificFormatsANormalisedValue)
{
    PluginInstance plugin;
    const struct {
        VstIntPtr parameter;
        float normalised;
        const char* text;
    } cases[] = {{0, 0.25f, "0.250"}, {3, 1.0f, "1.000"}, {4, 0.0f, "Clean"}, {4, 1.0f, "Dirty"},
                 // A value far out of range makes a text longer than the host's 8 bytes.
                 {0, 1000.0f, "1000.00"}};
    for (const auto& c : cases) {
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        // The vendor request carries the parameter in value and the normalised value in opt. It
        // answers 0xBEEF and writes the display text: three decimals for values, Clean or Dirty
        // for the channel.
        EXPECT_EQ(plugin.Dispatch(effVendorSpecific, effGetParamDisplay, c.parameter, buffer, c.normalised), 0xBEEF);
        EXPECT_STREQ(buffer, c.text);
        // 1000 with three decimals needs eight characters plus a terminator. The text is cut to
        // seven characters so byte 7 holds the terminator, and nothing from byte 8 on may be
        // written.
        for (std::size_t i = 8; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#');
    }
    // Only formats: the parameter itself keeps its value.
    EXPECT_EQ(plugin.Get(0), 0.5f);
}

TEST(Dispatcher, PinProperties)
{
    PluginInstance plugin;
    const struct {
        VstInt32 opcode;
        VstInt32 index;
        VstIntPtr result;
        VstInt32 flags;
        const char* label;
    } cases[] = {
        {effGetInputProperties, 0, 1, kVstPinIsActive | kVstPinIsStereo, "Input 1"},
        {effGetInputProperties, 1, 1, kVstPinIsActive, "Input 2"},
        {effGetInputProperties, 2, 0, 0, nullptr},
        {effGetInputProperties, -1, 0, 0, nullptr},
        {effGetOutputProperties, 0, 1, kVstPinIsActive | kVstPinIsStereo, "Output 1"},
        {effGetOutputProperties, 1, 1, kVstPinIsActive, "Output 2"},
        {effGetOutputProperties, 2, 0, 0, nullptr},
        {effGetOutputProperties, -1, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("opcode " + std::to_string(c.opcode) + " pin " + std::to_string(c.index));
        VstPinProperties pin;
        // 0x5A fills the whole struct so any written field is seen; a missing pin must leave it
        // unchanged byte for byte.
        std::memset(&pin, 0x5A, sizeof pin);
        VstPinProperties untouched = pin;
        EXPECT_EQ(plugin.Dispatch(c.opcode, c.index, 0, &pin), c.result);
        if (!c.label) {
            EXPECT_EQ(std::memcmp(&pin, &untouched, sizeof pin), 0);
            continue;
        }
        // Only pin 0 on each side carries the stereo flag; pins 0 and 1 are both active.
        EXPECT_EQ(pin.flags, c.flags);
        EXPECT_STREQ(pin.label, c.label);
        // The fields the plug-in has nothing to say about stay as the host gave them.
        EXPECT_EQ(pin.arrangementType, untouched.arrangementType);
        EXPECT_EQ(std::memcmp(pin.shortLabel, untouched.shortLabel, sizeof pin.shortLabel), 0);
    }
}

TEST(Dispatcher, EditorOpcodesFollowTheEditorState)
{
    PluginInstance plugin;
    IEffectEditor* editor = plugin.Amp().Editor();
    ERect* rect = nullptr;
    const VstIntPtr got = plugin.Dispatch(effEditGetRect, 0, 0, &rect);
    // Whether Editor() returns null decides which answers are checked. Without an editor, rect
    // stays null and open and close answer 0.
    if (!editor) {
        EXPECT_EQ(got, 0);
        EXPECT_EQ(rect, nullptr);
        EXPECT_EQ(plugin.Dispatch(effEditOpen), 0);
        EXPECT_EQ(plugin.Dispatch(effEditClose), 0);
    } else {
        ASSERT_EQ(got, 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->top, 0);
        EXPECT_EQ(rect->left, 0);
        EXPECT_EQ(rect->bottom, editor->EditorHeight());
        EXPECT_EQ(rect->right, editor->EditorWidth());
    }
}

// A host announcing its windows' scale sizes the editor's rectangle, rounded to
// the editor's quarter steps within 100 % to 300 %.
TEST(Dispatcher, AHostsScaleSizesTheEditorRect)
{
    ScopedUserSettings noChoice; // no user's choice from this machine's settings
    PluginInstance plugin;
    ASSERT_NE(plugin.Amp().Editor(), nullptr);
    // The request is recognised by two four-char codes, in index and value, and opt carries the
    // factor.
    const VstInt32 scaleIndex = FourCharCode('P', 'r', 'e', 'S'), scaleValue = FourCharCode('A', 'e', 'C', 's');
    struct Case {
        float factor;
        int width, height;
    };
    // The base rect is 432 by 357 at 1.0. 1.6 rounds to the step 1.5, and 357 × 1.5 = 535.5 gives
    // 536. 1.25 gives 446.25, stored as 446. 5.0 clamps to 3.0, giving 1296 by 1071. 0.5, -1 and
    // NaN all give the 1.0 size, even right after 5.0.
    const Case cases[] = {{2.0f, 864, 714},     {1.6f, 648, 536},  {1.0f, 432, 357},  {5.0f, 1296, 1071},
                          {0.5f, 432, 357},     {-1.0f, 432, 357}, {std::nanf(""), 432, 357}, {1.25f, 540, 446}};
    for (const Case& c : cases) {
        // Every factor answers 1, including those that end up clamped.
        EXPECT_EQ(plugin.Dispatch(effVendorSpecific, scaleIndex, scaleValue, nullptr, c.factor), 1) << c.factor;
        ERect* rect = nullptr;
        ASSERT_EQ(plugin.Dispatch(effEditGetRect, 0, 0, &rect), 1);
        EXPECT_EQ(rect->right, c.width) << c.factor;
        EXPECT_EQ(rect->bottom, c.height) << c.factor;
    }
    // Another vendor's request is not taken for it.
    EXPECT_EQ(plugin.Dispatch(effVendorSpecific, scaleIndex, FourCharCode('x', 'x', 'x', 'x'), nullptr, 2.0f), 0);
}

TEST(Dispatcher, MidiKeyNameIsEmpty)
{
    PluginInstance plugin;
    // keyName is given old text so the test can see the plug-in clears it while answering 0.
    MidiKeyName key{};
    key.thisKeyNumber = 60;
    std::strcpy(key.keyName, "C3 old");
    EXPECT_EQ(plugin.Dispatch(effGetMidiKeyName, 0, 0, &key), 0);
    EXPECT_EQ(key.keyName[0], '\0');
}

TEST(Dispatcher, SpeakerArrangementsReportTheChannelCounts)
{
    PluginInstance plugin;
    VstSpeakerArrangement* in = nullptr;
    VstSpeakerArrangement* out = nullptr;
    // value carries a pointer to the input arrangement pointer and ptr the output one; the plug-in
    // points both at its own structs.
    EXPECT_EQ(plugin.Dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
    ASSERT_TRUE(in && out);
    EXPECT_NE(in, out);
    EXPECT_EQ(in->type, 0);
    EXPECT_EQ(in->numChannels, 2);
    EXPECT_EQ(out->type, 0);
    EXPECT_EQ(out->numChannels, 2);
    // One side only.
    VstSpeakerArrangement* onlyOut = nullptr;
    // With value 0 only the output side is filled, and it gets the same address as the earlier
    // call.
    EXPECT_EQ(plugin.Dispatch(effGetSpeakerArrangement, 0, 0, &onlyOut), 1);
    EXPECT_EQ(onlyOut, out);
}

// ---- Speaker arrangement from the host: which inputs are heard ----

struct ArrangementCase {
    // Channel count the host announces for the input side.
    VstInt32 numChannels;
    bool signalOn0, signalOn1; // what the host sends after announcing the arrangement
    bool heard0, heard1;       // what the amplifier should hear of it
};

class InputArrangement : public ::testing::TestWithParam<ArrangementCase> {};

// Both instances first run a block with signal on both inputs; then one announces
// the arrangement and gets signal, the other keeps both inputs and gets explicit
// silence where a disconnected input should be silent. The outputs must match.
TEST_P(InputArrangement, DisconnectedInputsAreSilent)
{
    const ArrangementCase& c = GetParam();
    const int frames = 512;
    const std::vector<float> s0 = TestSignal(frames, 0), s1 = TestSignal(frames, 1), quiet(frames, 0.0f);
    for (AudioEntry entry : {AudioEntry::Replacing, AudioEntry::Double}) {
        SCOPED_TRACE(EntryName(entry));
        PluginInstance tested, reference;
        tested.PrepareAudio(frames);
        reference.PrepareAudio(frames);
        // The warm-up block runs before the arrangement changes, so the change happens on an
        // instance with built-up state, not a fresh one.
        RunBlock(tested.effect, entry, s0, s1, frames);
        RunBlock(reference.effect, entry, s0, s1, frames);

        VstSpeakerArrangement in{}, out{};
        in.numChannels = c.numChannels;
        out.numChannels = 2;
        // Only the tested instance is told the arrangement, and out is always two channels.
        EXPECT_EQ(tested.Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);

        const BlockOutput got = RunBlock(tested.effect, entry, c.signalOn0 ? s0 : quiet, c.signalOn1 ? s1 : quiet,
                                         frames);
        const BlockOutput want = RunBlock(reference.effect, entry, c.heard0 ? s0 : quiet,
                                          c.heard1 ? s1 : quiet, frames);
        EXPECT_EQ(FirstDifference(got.ch[0], want.ch[0]), -1);
        EXPECT_EQ(FirstDifference(got.ch[1], want.ch[1]), -1);
    }
}

// One channel: input 1 goes unheard even when it carries signal. Zero or a negative count: both
// inputs are silent. Two or more: both are heard.
INSTANTIATE_TEST_SUITE_P(Counts, InputArrangement,
                         ::testing::Values(ArrangementCase{1, false, true, false, false},
                                           ArrangementCase{1, true, true, true, false},
                                           ArrangementCase{0, true, true, false, false},
                                           ArrangementCase{-3, true, true, false, false},
                                           ArrangementCase{2, true, true, true, true},
                                           ArrangementCase{5, true, true, true, true}));

TEST(Dispatcher, InputArrangementDoesNotChangeTheReportedOne)
{
    PluginInstance plugin;
    VstSpeakerArrangement mono{};
    mono.numChannels = 1;
    // Setting a mono input leaves what the plug-in reports alone: both arrangements still show two
    // channels and numInputs stays 2.
    EXPECT_EQ(plugin.Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&mono), &mono), 1);
    VstSpeakerArrangement* in = nullptr;
    VstSpeakerArrangement* out = nullptr;
    plugin.Dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out);
    ASSERT_TRUE(in && out);
    EXPECT_EQ(in->numChannels, 2);
    EXPECT_EQ(out->numChannels, 2);
    EXPECT_EQ(plugin.effect->numInputs, 2);
}

// ---- Programs ----

// Switching away stores the user's edits in the program being left.
TEST(Programs, SwitchingStoresTheEditsOfTheProgramLeft)
{
    PluginInstance plugin;
    // Program 0 is current at the start; drive goes to 0.8 there before switching to program 1.
    plugin.Set(1, 0.8f);
    plugin.Dispatch(effSetProgram, 0, 1);
    EXPECT_EQ(plugin.Dispatch(effGetProgram), 1);
    // Compared within float rounding, since the stored drive is read back as a normalised float.
    EXPECT_FLOAT_EQ(plugin.Get(1), 0.1f) << "Clean's stored drive";
    EXPECT_EQ(plugin.Get(4), 0.0f) << "Clean channel";

    plugin.Dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(plugin.Dispatch(effGetProgram), 0);
    // Back in program 0, the 0.8 drive stored when it was left returns, with a channel of 1.0.
    EXPECT_EQ(plugin.Get(1), 0.8f);
    EXPECT_EQ(plugin.Get(4), 1.0f);
    char name[64];
    plugin.Dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Dirty");
}

TEST(Programs, OutOfRangeProgramLoadsNothing)
{
    // 16 is one past the last program; 2^32 and 2^32 + 1 would become programs 0 and 1 if cut to
    // 32 bits.
    for (VstIntPtr program : {VstIntPtr{16}, VstIntPtr{-1}, VstIntPtr{1000}, kBeyond32Bits, kBeyond32Bits + 1,
                              std::numeric_limits<VstIntPtr>::min()}) {
        SCOPED_TRACE("program " + std::to_string(static_cast<long long>(program)));
        PluginInstance plugin;
        const auto storedLevel = [&] {
            double level = -1.0;
            // GetDouble reads the level at byte offset 0 of the stored state and answers 8, the
            // number of bytes read.
            EXPECT_EQ(plugin.Amp().Preset(2)->state.GetDouble(0, level), 8);
            return level;
        };
        plugin.Dispatch(effSetProgram, 0, 2);
        // Level is edited to 0.9 in program 2, differing from program 2's stored level, as the
        // ASSERT_NE checks.
        plugin.Set(0, 0.9f);
        const double edited = plugin.Amp().Parameter(0)->value;
        ASSERT_NE(storedLevel(), edited);
        plugin.Dispatch(effSetProgram, 0, program);
        EXPECT_EQ(plugin.Dispatch(effGetProgram), 2);
        EXPECT_EQ(plugin.Get(0), 0.9f);
        // The edit was still stored into the current program before the attempt:
        // program 2 holds it at once, and it no longer counts as unsaved.
        EXPECT_EQ(storedLevel(), edited);
        EXPECT_FALSE(plugin.Amp().ParametersEdited());
        // So leaving and coming back without a new edit brings it back.
        plugin.Dispatch(effSetProgram, 0, 3);
        EXPECT_NE(plugin.Get(0), 0.9f);
        plugin.Dispatch(effSetProgram, 0, 2);
        EXPECT_EQ(plugin.Get(0), 0.9f);
    }
}

TEST(Programs, RenameStoresValuesAndBoundsTheName)
{
    PluginInstance plugin;
    plugin.Dispatch(effSetProgram, 0, 3);
    plugin.Set(2, 0.2f);
    // 40 characters starting with L, longer than the 24-byte program name buffer.
    std::string longName(40, 'n');
    longName[0] = 'L';
    EXPECT_EQ(plugin.Dispatch(effSetProgramName, 0, 0, longName.data()), 0);

    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    plugin.Dispatch(effGetProgramName, 0, 0, buffer);
    // The name is cut to 23 characters plus a terminator, and bytes from 24 on must stay '#'.
    EXPECT_EQ(std::string(buffer), longName.substr(0, 23));
    for (std::size_t i = 24; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#');
    std::memset(buffer, '#', sizeof buffer);
    // The indexed read of program 3 gives the same cut name and answers 1.
    EXPECT_EQ(plugin.Dispatch(effGetProgramNameIndexed, 3, 0, buffer), 1);
    EXPECT_EQ(std::string(buffer), longName.substr(0, 23));
    for (std::size_t i = 24; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#');

    // An empty name keeps the old one but still stores the values.
    plugin.Set(2, 0.7f);
    char empty[] = "";
    plugin.Dispatch(effSetProgramName, 0, 0, empty);
    const IByteBuffer& stored = plugin.Amp().Preset(3)->state;
    // Five doubles of eight bytes; offset 16 holds the third, parameter 2, read here with memcpy.
    ASSERT_EQ(stored.Size(), 40);
    double low = 0.0;
    std::memcpy(&low, stored.Data() + 16, sizeof low);
    // Compared with 0.7f widened, the float that was sent to Set.
    EXPECT_EQ(low, static_cast<double>(0.7f));
    plugin.Dispatch(effGetProgramNameIndexed, 3, 0, buffer);
    EXPECT_EQ(std::string(buffer), longName.substr(0, 23));
}

// ---- Sample rate, block size, mains ----

TEST(Dispatcher, SampleRateMustBeARealRate)
{
    // Zero, negative and non-finite rates are each ignored: the call answers 0, both the rate and
    // the model's rate stay at 48000, and denormalSeed is unchanged, so no reset ran.
    for (float rate : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(rate);
        PluginInstance plugin;
        plugin.PrepareAudio(512, 48000.0f);
        const std::uint32_t seed = denormalSeed.load();
        EXPECT_EQ(plugin.Dispatch(effSetSampleRate, 0, 0, nullptr, rate), 0);
        EXPECT_EQ(plugin.Amp().SampleRate(), 48000.0);
        EXPECT_EQ(plugin.Amp().Model().processRate, 48000.0);
        EXPECT_EQ(denormalSeed.load(), seed) << "no reset for an ignored rate";
    }
    PluginInstance plugin;
    // A real rate reaches both the amplifier and its model.
    plugin.Dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    EXPECT_EQ(plugin.Amp().SampleRate(), 96000.0);
    EXPECT_EQ(plugin.Amp().Model().processRate, 96000.0);
}

TEST(Dispatcher, BlockSizeOutsideTheLimitsIsIgnored)
{
    // Negative sizes, one past 1 MiB, 2^31, and 2^32 + 256, which would become 256 if cut to 32
    // bits; each must leave the block size at 512.
    for (VstIntPtr size : {VstIntPtr{-1}, VstIntPtr{-512}, VstIntPtr{(1 << 20) + 1},
                           VstIntPtr{std::numeric_limits<std::int32_t>::max()} + 1, kBeyond32Bits + 256}) {
        SCOPED_TRACE("size " + std::to_string(static_cast<long long>(size)));
        PluginInstance plugin;
        plugin.PrepareAudio(512);
        plugin.Dispatch(effSetBlockSize, 0, size);
        EXPECT_EQ(plugin.Amp().BlockSize(), 512);
        // Still processes whole blocks correctly.
        const BlockOutput out = RunBlock(plugin.effect, AudioEntry::Replacing, TestSignal(600, 0), TestSignal(600, 1),
                                         600, NullNone, 7.0f);
        EXPECT_FALSE(std::count(out.ch[0].begin(), out.ch[0].end(), 7.0));
    }
    PluginInstance plugin;
    plugin.Dispatch(effSetBlockSize, 0, 256);
    EXPECT_EQ(plugin.Amp().BlockSize(), 256);
    // 1 MiB itself is accepted as a block size.
    plugin.Dispatch(effSetBlockSize, 0, 1 << 20);
    EXPECT_EQ(plugin.Amp().BlockSize(), 1 << 20);
}

TEST(Dispatcher, MainsOffResetsAndMainsOnDoesNot)
{
    PluginInstance plugin;
    plugin.PrepareAudio();
    std::uint32_t seed = denormalSeed.load();
    // Turning on keeps the seed.
    plugin.Dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(denormalSeed.load(), seed);
    plugin.Dispatch(effMainsChanged, 0, 0);
    EXPECT_NE(denormalSeed.load(), seed) << "switching off regenerates the noise table";
    seed = denormalSeed.load();
    plugin.Dispatch(effMainsChanged, 0, kBeyond32Bits); // non-zero beyond 32 bits is still "on"
    EXPECT_EQ(denormalSeed.load(), seed);
}

} // namespace
