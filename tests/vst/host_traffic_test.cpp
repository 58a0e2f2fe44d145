// What the plug-in says to the host: identification at open, silence during
// audio and automation, MIDI echo, transport queries and the null callback.
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <string>

#include <climits>

namespace {

struct IdentifyCase {
    const char* product;
    VstIntPtr vendorVersion;
    std::vector<VstInt32> expectedRequests;
    int kind;
    int packedVersion;
};

class HostIdentification : public ::testing::TestWithParam<IdentifyCase> {};

// Runs effOpen twice on one instance. The first open must make exactly the case's requests, all
// tagged with this instance's record, and must leave the expected kind and packed version. The
// second open must make no request at all and must keep the kind it found the first time.
TEST_P(HostIdentification, FirstOpenAsksOnceAndSecondOpenNotAgain)
{
    const IdentifyCase& c = GetParam();
    RecordingHost host;
    host.productString = c.product;
    host.vendorVersion = c.vendorVersion;
    PluginInstance plugin(&host);

    plugin.Dispatch(effOpen);
    EXPECT_EQ(host.Opcodes(), c.expectedRequests);
    for (const HostCall& call : host.calls) {
        EXPECT_EQ(call.effect, plugin.effect);
        // Only the product-string request passes a buffer through ptr. The vendor-version request
        // carries none, so hasPtr must be true for that one opcode and false for every other.
        EXPECT_EQ(call.hasPtr, call.opcode == audioMasterGetProductString);
    }
    EXPECT_EQ(plugin.Amp().hostKind, c.kind);
    EXPECT_EQ(plugin.Amp().hostVersion, c.packedVersion);

    // Clearing the log first makes any call at all from the repeated effOpen fail the check below.
    host.calls.clear();
    plugin.Dispatch(effOpen);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(plugin.Amp().hostKind, c.kind);

    // Hosts that get their extra channels restricted: with two channels each way
    // nothing changes.
    EXPECT_EQ(plugin.effect->numInputs, 2);
    EXPECT_EQ(plugin.effect->numOutputs, 2);
    VstSpeakerArrangement* in = nullptr;
    VstSpeakerArrangement* out = nullptr;
    // The arrangement query fills two pointers: the input one is passed through value, cast to
    // VstIntPtr, and the output one through ptr.
    plugin.Dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out);
    // This is an ASSERT rather than an EXPECT because the lines after it dereference both
    // pointers.
    ASSERT_TRUE(in && out);
    EXPECT_EQ(in->numChannels, 2);
    EXPECT_EQ(out->numChannels, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(plugin.Amp().InputChannel(i)->connected) << "input " << i;
        EXPECT_TRUE(plugin.Amp().OutputChannel(i)->connected) << "output " << i;
    }
}

// The expected packed versions put each two-decimal-digit group of the vendor version into its own
// byte. 50003 gives 0x050003, 30102 gives 0x030102, and 1000 splits as 0, 10, 00 and gives
// 0x000A00. An unrecognised product string still gets a packed version, but its kind is 0.
INSTANTIATE_TEST_SUITE_P(
    Hosts, HostIdentification,
    ::testing::Values(
        IdentifyCase{"Cubase VST", 50003, {audioMasterGetProductString, audioMasterGetVendorVersion}, 3, 0x050003},
        IdentifyCase{"Adobe Audition", 30102, {audioMasterGetProductString, audioMasterGetVendorVersion}, 17,
                     0x030102},
        IdentifyCase{"Some New Host", 1000, {audioMasterGetProductString, audioMasterGetVendorVersion}, 0, 0x000A00},
        // No product string: the vendor version is not asked at all.
        IdentifyCase{"", 50003, {audioMasterGetProductString}, 0, 0}));

// The log is cleared after PrepareAudio, so traffic from setup does not count. Only setting and
// reading all five parameters, and one block through each audio entry point, are checked.
TEST(HostTraffic, ParameterCallbacksAndProcessingNeverCallTheHost)
{
    RecordingHost host;
    host.productString = "Reaper";
    PluginInstance plugin(&host);
    plugin.PrepareAudio();
    host.calls.clear();

    for (int i = 0; i < 5; ++i) {
        plugin.Set(i, 0.75f);
        (void)plugin.Get(i);
    }
    EXPECT_TRUE(host.calls.empty()) << "setParameter must not echo automation back";

    const std::vector<float> in0 = TestSignal(256, 0), in1 = TestSignal(256, 1);
    for (AudioEntry entry : {AudioEntry::Replacing, AudioEntry::Accumulating, AudioEntry::Double}) {
        RunBlock(plugin.effect, entry, in0, in1, 256);
        EXPECT_TRUE(host.calls.empty()) << EntryName(entry);
    }
}

// A whole ordinary session: after the identification at open, the plug-in asks
// only for a display update after a program change, a rename and a restored
// state, so the host's own controls show the new values and names.
TEST(HostTraffic, TypicalSessionIdentifiesTheHostAndAsksForDisplayUpdatesOnly)
{
    RecordingHost host;
    host.productString = "Cubase VST";
    host.vendorVersion = 50003;
    {
        // The instance lives in its own block, so it is destroyed before the comparison at the
        // end. Any request made while tearing down would therefore show up as an extra entry.
        PluginInstance plugin(&host);
        plugin.PrepareAudio(512, 48000.0f);
        char text[256];
        // The capability query, the parameter texts and the program-name reads must add nothing to
        // the log.
        plugin.Dispatch(effCanDo, 0, 0, const_cast<char*>("receiveVstTimeInfo"));
        for (int i = 0; i < 5; ++i) {
            plugin.Dispatch(effGetParamName, i, 0, text);
            plugin.Dispatch(effGetParamDisplay, i, 0, text);
            plugin.Set(i, 0.3f);
        }
        for (int p = 0; p < 16; ++p) plugin.Dispatch(effGetProgramNameIndexed, p, 0, text);
        // The program change, the rename and the chunk restore below are the three sources of the
        // three expected display updates.
        plugin.Dispatch(effSetProgram, 0, 1);
        plugin.Dispatch(effSetProgramName, 0, 0, const_cast<char*>("Mine"));
        void* chunk = nullptr;
        const VstIntPtr size = plugin.Dispatch(effGetChunk, 0, 0, &chunk);
        // The chunk is copied so that effSetChunk reads from a buffer the test owns, not from the
        // one effGetChunk handed out.
        std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(chunk),
                                       static_cast<const std::uint8_t*>(chunk) + size);
        plugin.Dispatch(effSetChunk, 0, size, copy.data());
        const std::vector<float> in0 = TestSignal(512, 0), in1 = TestSignal(512, 1);
        for (int b = 0; b < 4; ++b) RunBlock(plugin.effect, AudioEntry::Replacing, in0, in1, 512);
        // Switching off, both idle calls and switching back on must not reach the host.
        plugin.Dispatch(effMainsChanged, 0, 0);
        plugin.Dispatch(effEditIdle);
        plugin.Dispatch(effIdle);
        plugin.Dispatch(effMainsChanged, 0, 1);
    }
    EXPECT_EQ(host.Opcodes(), (std::vector<VstInt32>{audioMasterGetProductString, audioMasterGetVendorVersion,
                                                     audioMasterUpdateDisplay, audioMasterUpdateDisplay,
                                                     audioMasterUpdateDisplay}));
}

// A host whose requests wait for its audio thread: inside every request the
// plug-in makes, it runs one audio block on another thread and waits for it.
// Had the plug-in kept its lock for the request, that block could not run.
TEST(HostTraffic, EveryRequestComesWithTheLockFreeAndInOrder)
{
    RecordingHost host;
    PluginInstance plugin(&host);
    plugin.PrepareAudio(64, 44100.0f);
    std::vector<std::string> seen;
    // The hook sees every request. Only automate, begin edit, end edit and display update are
    // examined, and the rest return at once. For each examined request, one block runs on another
    // thread, and the hook waits up to five seconds for it.
    host.SetRequestHook([&](AEffect* effect, VstInt32 opcode, VstInt32 index) {
        if (opcode != audioMasterAutomate && opcode != audioMasterBeginEdit && opcode != audioMasterEndEdit &&
            opcode != audioMasterUpdateDisplay)
            return;
        auto block = std::async(std::launch::async, [effect] {
            const std::vector<float> in = TestSignal(64, 0);
            RunBlock(effect, AudioEntry::Replacing, in, in, 64);
        });
        const bool ran = block.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        // Each entry is the opcode number and the index. A block that did not finish in time is
        // marked "blocked", which none of the expected entries contain.
        seen.push_back(std::to_string(opcode) + " " + std::to_string(index) + (ran ? "" : " blocked"));
    });

    // This edit from the editor side (begin, set, end on parameter 1) produces the first three
    // expected entries.
    plugin.Amp().ReportBeginEdit(1);
    plugin.Amp().SetParameterFromGUI(1, 0.3);
    plugin.Amp().ReportEndEdit(1);
    plugin.Dispatch(effSetProgram, 0, 2);
    plugin.Dispatch(effSetProgramName, 0, 0, const_cast<char*>("Mine"));
    void* chunk = nullptr;
    // Index 1 on both chunk calls. A return of 1 from effSetChunk means the chunk was accepted.
    const VstIntPtr size = plugin.Dispatch(effGetChunk, 1, 0, &chunk);
    const std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(chunk),
                                         static_cast<const std::uint8_t*>(chunk) + size);
    EXPECT_EQ(plugin.Dispatch(effSetChunk, 1, size, const_cast<std::uint8_t*>(copy.data())), 1);
    // The hook captures seen by reference, and seen is destroyed before plugin. Removing the hook
    // here keeps any request made later, such as one during teardown, from writing into it.
    host.SetRequestHook(nullptr);
    // The numbers are the VST values of audioMasterBeginEdit (43), audioMasterAutomate (0),
    // audioMasterEndEdit (44) and audioMasterUpdateDisplay (42). They show the three edit requests
    // on parameter 1, then a display update for the program change, the rename and the restored
    // chunk.
    EXPECT_EQ(seen, (std::vector<std::string>{"43 1", "0 1", "44 1", "42 0", "42 0", "42 0"}));
}

// Hosts send some requests from the audio thread: a request that queued nothing
// of its own must not deliver what another thread queued.
TEST(HostTraffic, ARequestDeliversOnlyWhatItQueued)
{
    RecordingHost host;
    PluginInstance plugin(&host);
    plugin.PrepareAudio(64, 44100.0f);
    host.calls.clear();
    // The update is queued directly on the instance, as another thread would do it, without being
    // delivered.
    plugin.Amp().QueueHostCall({IHostCall::UpdateDisplay});
    VstEvents none{};
    // An empty event list, a display query and an editor idle call are each dispatcher requests
    // that queue nothing themselves. None of them may flush the pending update.
    plugin.Dispatch(effProcessEvents, 0, 0, &none);
    char text[64];
    plugin.Dispatch(effGetParamDisplay, 0, 0, text);
    plugin.Dispatch(effEditIdle);
    EXPECT_TRUE(host.calls.empty());
    // Only the explicit delivery sends the queued update, and it is sent exactly once.
    plugin.Amp().DeliverHostCalls();
    EXPECT_EQ(host.Opcodes(), std::vector<VstInt32>{audioMasterUpdateDisplay});
}

// A refused chunk changes nothing and asks for nothing.
TEST(HostTraffic, ARefusedChunkAsksForNoDisplayUpdate)
{
    RecordingHost host;
    PluginInstance plugin(&host);
    // effOpen runs before the log is cleared, so the identification requests are not counted.
    plugin.Dispatch(effOpen);
    host.calls.clear();
    const unsigned char junk[3] = {1, 2, 3};
    // Three arbitrary bytes are refused with 0, and so is a null pointer with a nonzero size.
    EXPECT_EQ(plugin.Dispatch(effSetChunk, 1, 3, const_cast<unsigned char*>(junk)), 0);
    EXPECT_EQ(plugin.Dispatch(effSetChunk, 1, 3, nullptr), 0);
    EXPECT_TRUE(host.calls.empty());
}

// A list with room for more entries than VstEvents declares, as hosts build it.
struct EventList {
    // The layout matches VstEvents (count, reserved, then the pointer array), so the dispatcher
    // reads it as one.
    VstInt32 numEvents;
    VstIntPtr reserved;
    // Five slots leave room for one pointer past numEvents, to check that it is never read.
    VstEvent* events[5];
};

// Every optional field (flags, note length, note offset, fourth data byte, detune, note-off
// velocity) is set to a nonzero value. This lets the echo test see that none of them is carried
// over.
VstMidiEvent Midi(VstInt32 deltaFrames, unsigned char status, unsigned char d1, unsigned char d2)
{
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = 32;
    e.deltaFrames = deltaFrames;
    e.flags = 1;
    e.noteLength = 480;
    e.noteOffset = 7;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(d1);
    e.midiData[2] = static_cast<char>(d2);
    e.midiData[3] = 0x55;
    e.detune = 12;
    e.noteOffVelocity = 64;
    return e;
}

TEST(HostTraffic, ReceivedEventsAreSentBackOneByOne)
{
    RecordingHost host;
    host.processEventsAnswer = 0; // the dispatcher ignores the host's answer
    PluginInstance plugin(&host);

    VstMidiEvent noteOn = Midi(5, 0x90, 60, 100);
    VstMidiEvent noteOff = Midi(300, 0x80, 60, 0);
    VstEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.byteSize = 32;
    sysex.deltaFrames = 9;
    sysex.flags = 3;
    // Distinct sysex bytes make the byte comparison further down notice any change to the
    // forwarded event.
    for (int i = 0; i < 16; ++i) sysex.data[i] = static_cast<char>(0xA0 + i);
    EventList list{};
    list.numEvents = 4;
    list.events[0] = reinterpret_cast<VstEvent*>(&noteOn);
    list.events[1] = &sysex;
    list.events[2] = nullptr; // skipped
    list.events[3] = reinterpret_cast<VstEvent*>(&noteOff);
    list.events[4] = &sysex; // beyond numEvents: never looked at

    EXPECT_EQ(plugin.Dispatch(effProcessEvents, 0, 0, &list), 1);
    // Four slots are counted but one is null, so three host calls are expected, each forwarding a
    // single event.
    ASSERT_EQ(host.Opcodes(), (std::vector<VstInt32>(3, audioMasterProcessEvents)));
    for (const HostCall& call : host.calls) {
        // Each forwarded list holds one event, has reserved set to zero, and leaves the second
        // slot empty.
        EXPECT_EQ(call.numEvents, 1);
        EXPECT_EQ(call.reserved, 0);
        EXPECT_EQ(call.secondSlot, nullptr);
        ASSERT_EQ(call.events.size(), 1u);
    }

    // MIDI goes back as a fresh event: only type, size, offset and the three bytes.
    for (const auto& [call, sent] : {std::pair{&host.calls[0], &noteOn}, std::pair{&host.calls[2], &noteOff}}) {
        VstMidiEvent echoed;
        // The recorded event is compared whole, with memcmp, against a zeroed event holding only
        // type, size, delta and the three MIDI bytes. Any other field copied from the source,
        // including the 0x55 fourth byte, would fail.
        std::memcpy(&echoed, &call->events[0], sizeof echoed);
        VstMidiEvent expected{};
        expected.type = kVstMidiType;
        expected.byteSize = 32;
        expected.deltaFrames = sent->deltaFrames;
        std::memcpy(expected.midiData, sent->midiData, 3);
        EXPECT_EQ(std::memcmp(&echoed, &expected, sizeof expected), 0)
            << "delta " << echoed.deltaFrames << " status " << (echoed.midiData[0] & 0xFF);
    }
    // Other events are forwarded untouched, by address.
    EXPECT_EQ(host.calls[1].eventAddresses[0], &sysex);
    EXPECT_EQ(std::memcmp(&host.calls[1].events[0], &sysex, sizeof sysex), 0);

    host.calls.clear();
    // A null list returns 0. Empty and negative counts return 1, and none of the three reaches the
    // host.
    EXPECT_EQ(plugin.Dispatch(effProcessEvents, 0, 0, nullptr), 0);
    list.numEvents = 0;
    EXPECT_EQ(plugin.Dispatch(effProcessEvents, 0, 0, &list), 1);
    list.numEvents = -3;
    EXPECT_EQ(plugin.Dispatch(effProcessEvents, 0, 0, &list), 1);
    EXPECT_TRUE(host.calls.empty());
}

// Describes what the fake host's time information holds, or whether it answers at all, and what
// each of the three transport queries must return.
struct TransportCase {
    const char* name;
    bool answers;
    VstInt32 flags;
    double samplePos;
    double tempo;
    VstInt32 numerator, denominator;
    int expectedPos;
    double expectedTempo;
    int expectedNumerator, expectedDenominator;
};

class Transport : public ::testing::TestWithParam<TransportCase> {};

TEST_P(Transport, QueriesTakeOnlyValidAnswers)
{
    const TransportCase& c = GetParam();
    VstTimeInfo info{};
    info.samplePos = c.samplePos;
    info.sampleRate = 44100.0;
    info.tempo = c.tempo;
    info.timeSigNumerator = c.numerator;
    info.timeSigDenominator = c.denominator;
    info.flags = c.flags;
    RecordingHost host;
    // A host that does not answer is modelled by a null time-information pointer.
    host.timeInfo = c.answers ? &info : nullptr;
    PluginInstance plugin(&host);
    IVstEffect& fx = plugin.Amp();

    EXPECT_EQ(fx.HostSamplePos(), c.expectedPos);
    EXPECT_EQ(fx.HostTempo(), c.expectedTempo);
    // Both outputs start at -7, so the cases expecting 0 show that the query writes zeros when it
    // rejects an answer.
    int numerator = -7, denominator = -7;
    fx.HostTimeSignature(numerator, denominator);
    EXPECT_EQ(numerator, c.expectedNumerator);
    EXPECT_EQ(denominator, c.expectedDenominator);

    // Each query asks for exactly the validity flag it relies on.
    ASSERT_EQ(host.Opcodes(), (std::vector<VstInt32>(3, audioMasterGetTime)));
    // The position query asks for no validity flag, so with flags missing it still reads 1000.5 as
    // 1000.
    EXPECT_EQ(host.calls[0].value, 0);
    EXPECT_EQ(host.calls[1].value, kVstTempoValid);
    EXPECT_EQ(host.calls[2].value, kVstTimeSigValid);
}

constexpr VstInt32 kBothValid = kVstTempoValid | kVstTimeSigValid;

// 44.9 truncates to 44. Negative position, tempo or signature values give zeros. A negative
// denominator rejects the whole signature. 3.0e9 does not fit in an int and is clamped to INT_MAX.
// An infinite tempo reads as 0.0 while the signature is kept. With no answer, everything is zero.
INSTANTIATE_TEST_SUITE_P(
    Answers, Transport,
    ::testing::Values(TransportCase{"valid", true, kBothValid, 44.9, 120.0, 3, 4, 44, 120.0, 3, 4},
                      TransportCase{"flagsMissing", true, kVstTransportPlaying, 1000.5, 120.0, 3, 4, 1000, 0.0, 0, 0},
                      TransportCase{"negativeValues", true, kBothValid, -5.0, -1.0, -3, 4, 0, 0.0, 0, 0},
                      TransportCase{"negativeDenominator", true, kBothValid, 0.0, 0.0, 3, -4, 0, 0.0, 0, 0},
                      TransportCase{"positionBeyond32Bits", true, kBothValid, 3.0e9, 90.0, 7, 8, INT_MAX, 90.0, 7,
                                    8},
                      TransportCase{"infiniteTempo", true, kBothValid, 0.0, HUGE_VAL, 4, 4, 0, 0.0, 4, 4},
                      TransportCase{"noAnswer", false, kBothValid, 10.0, 120.0, 3, 4, 0, 0.0, 0, 0}),
    [](const ::testing::TestParamInfo<TransportCase>& info) { return std::string(info.param.name); });

// A host that gives no callback: every path that would talk to the host keeps quiet.
TEST(HostTraffic, NullCallbackIsNeverCalled)
{
    PluginInstance plugin(nullptr);
    ASSERT_NE(plugin.effect, nullptr);
    plugin.PrepareAudio();
    // With no callback, identification finds nothing, so both kind and version stay 0.
    EXPECT_EQ(plugin.Amp().hostKind, 0);
    EXPECT_EQ(plugin.Amp().hostVersion, 0);

    IVstEffect& fx = plugin.Amp();
    EXPECT_EQ(fx.HostTempo(), 0.0);
    EXPECT_EQ(fx.HostSamplePos(), 0);
    int numerator = 1, denominator = 1;
    fx.HostTimeSignature(numerator, denominator);
    EXPECT_EQ(numerator, 0);
    EXPECT_EQ(denominator, 0);
    // With no host, beginning and ending an edit both report 0, and sending MIDI reports false.
    EXPECT_EQ(fx.HostBeginEdit(0), 0);
    fx.HostAutomate(0, 0.5);
    EXPECT_EQ(fx.HostEndEdit(0), 0);
    EXPECT_FALSE(fx.SendMidiToHost(IMidiMessage{0, 0x90, 60, 100}));

    VstMidiEvent note = Midi(0, 0x90, 60, 100);
    EventList list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&note);
    // Incoming events are still accepted with 1, even though the echo has nowhere to go.
    EXPECT_EQ(plugin.Dispatch(effProcessEvents, 0, 0, &list), 1);
    const std::vector<float> in0 = TestSignal(128, 0), in1 = TestSignal(128, 1);
    for (AudioEntry entry : {AudioEntry::Replacing, AudioEntry::Accumulating, AudioEntry::Double})
        RunBlock(plugin.effect, entry, in0, in1, 128);
}

TEST(HostTraffic, MidiListReportsWhetherEveryMessageWasTaken)
{
    RecordingHost host;
    PluginInstance plugin(&host);
    IVstEffect& fx = plugin.Amp();
    const IMidiMessage messages[2] = {{0, 0xB0, 7, 100}, {12, 0x90, 64, 1}};

    // An empty list counts as success and makes no call.
    EXPECT_TRUE(fx.SendMidiListToHost(messages, 0));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(fx.SendMidiListToHost(messages, 2));
    EXPECT_EQ(host.calls.size(), 2u);
    // Once the host refuses, the list reports false. The second pair of calls, taking the total to
    // 4, shows that every message was still offered.
    host.processEventsAnswer = 0;
    EXPECT_FALSE(fx.SendMidiListToHost(messages, 2));
    EXPECT_EQ(host.calls.size(), 4u) << "a refused message does not stop the rest";
}

} // namespace
