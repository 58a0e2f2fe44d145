// The host callback: its answers, its record of requests, and how requests find
// their host among several instances and threads.
#include "FakeEffect.h"
#include "Host.h"
#include "Instance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reaches the fake through the record's object pointer, the same way its dispatcher does.
FakeEffect& Fake(vsthost::Instance& instance) { return FakeEffect::Of(instance.Effect()); }

// Each host request returns the answer configured for it. Opcodes without a setting, such as
// CanDo, Automate and the unknown 99, answer 0 and leave the buffer untouched.
TEST(HostAnswers, EachRequestAsConfigured)
{
    vsthost::Host host;
    const std::string longName(100, 'p');
    host.SetProductString(longName);
    host.SetVendorString("Vendor");
    host.SetVendorVersion(50003);
    host.SetAudioSettings(48000.0, 256);
    vsthost::Instance instance;
    ASSERT_TRUE(instance.Create(&QuietEntry, &host)) << instance.Error();
    FakeEffect& fake = Fake(instance);

    struct Case {
        VstInt32 opcode;
        bool withBuffer;
        VstIntPtr answer;
        std::string text; // what the buffer holds afterwards
    };
    const Case cases[] = {
        {audioMasterVersion, false, 2400, ""},
        {audioMasterGetProductString, true, 1, std::string(63, 'p')}, // cut to the 64 bytes hosts guarantee
        {audioMasterGetProductString, false, 0, ""},
        {audioMasterGetVendorString, true, 1, "Vendor"},
        {audioMasterGetVendorVersion, false, 50003, ""},
        {audioMasterGetSampleRate, false, 48000, ""},
        {audioMasterGetBlockSize, false, 256, ""},
        {audioMasterGetTime, false, 0, ""}, // no transport set: no time info
        {audioMasterCanDo, true, 0, "#"},
        {audioMasterAutomate, false, 0, ""},
        {99, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opcode);
        // The buffer is filled with '#' and cut after one byte, so a buffer the host never touched
        // reads "#". Any stray write past byte 63 shows up at index 64.
        char buffer[128];
        std::memset(buffer, '#', sizeof buffer);
        buffer[1] = '\0';
        EXPECT_EQ(fake.Ask(c.opcode, 0, 0, c.withBuffer ? buffer : nullptr), c.answer);
        if (c.withBuffer) {
            EXPECT_EQ(std::string(buffer), c.text);
            EXPECT_EQ(buffer[64], '#') << "written beyond 64 bytes";
        }
    }
}

TEST(HostAnswers, TimeInfoFollowsTransportAndPosition)
{
    vsthost::Host host;
    host.SetAudioSettings(96000.0, 64);
    vsthost::Instance instance;
    ASSERT_TRUE(instance.Create(&QuietEntry, &host));
    FakeEffect& fake = Fake(instance);
    // The host answers with the address as an integer, and this lambda turns it back into a
    // pointer.
    const auto time = [&] { return reinterpret_cast<const VstTimeInfo*>(fake.Ask(audioMasterGetTime)); };

    host.SetTransport(90.0, 7, 8);
    host.SetPosition(100.0);
    host.AdvancePosition(28);
    const VstTimeInfo* info = time();
    ASSERT_NE(info, nullptr);
    // The position is 100 set by SetPosition plus 28 advanced, giving 128. The sample rate comes
    // from SetAudioSettings, and only the tempo and signature flags are set.
    EXPECT_EQ(info->samplePos, 128.0);
    EXPECT_EQ(info->sampleRate, 96000.0);
    EXPECT_EQ(info->tempo, 90.0);
    EXPECT_EQ(info->timeSigNumerator, 7);
    EXPECT_EQ(info->timeSigDenominator, 8);
    EXPECT_EQ(info->flags, kVstTempoValid | kVstTimeSigValid);

    // The answer is this thread's copy: moving the transport elsewhere leaves it be.
    std::thread([&] { host.AdvancePosition(1000); }).join();
    // The pointer taken earlier still reads 128 after the other thread's advance. A fresh request
    // on this thread sees 128 + 1000 = 1128.
    EXPECT_EQ(info->samplePos, 128.0);
    EXPECT_EQ(time()->samplePos, 1128.0);

    VstTimeInfo odd{};
    odd.tempo = -1.0;
    odd.samplePos = 44.9;
    odd.flags = kVstTransportPlaying;
    // A whole time info is returned as given, even with a negative tempo and a fractional
    // position.
    host.SetTimeInfo(odd);
    ASSERT_NE(time(), nullptr);
    EXPECT_EQ(std::memcmp(time(), &odd, sizeof odd), 0) << "a time info set whole is answered as given";

    // After clearing, the request answers null again, as it did before any transport was set.
    host.ClearTimeInfo();
    EXPECT_EQ(time(), nullptr);
}

TEST(HostTraffic, RecordsEveryRequestInOrderWithItsEvents)
{
    vsthost::Host host;
    vsthost::Instance instance;
    ASSERT_TRUE(instance.Create(&QuietEntry, &host));
    FakeEffect& fake = Fake(instance);

    fake.Ask(audioMasterBeginEdit, 2);
    fake.Ask(audioMasterAutomate, 2, 0, nullptr, 0.25f);
    fake.Ask(audioMasterEndEdit, 2);

    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = 32;
    note.deltaFrames = 7;
    note.midiData[0] = static_cast<char>(0x90);
    VstEvent sysex{};
    sysex.type = kVstSysExType;
    // The struct mirrors an event list with three slots: a note, a null entry and a sysex. The
    // reserved field is 5, so the test can check that it is recorded.
    struct {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[3];
    } list{3, 5, {reinterpret_cast<VstEvent*>(&note), nullptr, &sysex}};
    // Sets what the host returns for ProcessEvents, which the next line expects.
    host.SetProcessEventsAnswer(0);
    EXPECT_EQ(fake.Ask(audioMasterProcessEvents, 0, 0, &list), 0);

    const std::vector<vsthost::HostCall> calls = host.Traffic().Snapshot();
    // Requests are recorded in the order they arrived, each tagged with the record that sent it.
    ASSERT_EQ(host.Traffic().Opcodes(), (std::vector<VstInt32>{audioMasterBeginEdit, audioMasterAutomate,
                                                               audioMasterEndEdit, audioMasterProcessEvents}));
    for (const vsthost::HostCall& call : calls) EXPECT_EQ(call.effect, instance.Effect());
    EXPECT_EQ(calls[1].index, 2);
    EXPECT_EQ(calls[1].opt, 0.25f);
    // Automate was sent without a pointer, so hasPtr is false.
    EXPECT_FALSE(calls[1].hasPtr);
    const vsthost::HostCall& events = calls[3];
    EXPECT_TRUE(events.hasPtr);
    EXPECT_EQ(events.numEvents, 3);
    EXPECT_EQ(events.reserved, 5);
    EXPECT_EQ(events.secondSlot, nullptr);
    ASSERT_EQ(events.events.size(), 3u);
    EXPECT_EQ(events.eventAddresses,
              (std::vector<const VstEvent*>{reinterpret_cast<VstEvent*>(&note), nullptr, &sysex}));
    // Events are copied byte for byte, and their original addresses are kept alongside. The null
    // slot becomes a zeroed event whose type is 0.
    EXPECT_EQ(std::memcmp(&events.events[0], &note, sizeof note), 0);
    EXPECT_EQ(events.events[1].type, 0);
    EXPECT_EQ(events.events[2].type, kVstSysExType);

    // References stay good while more requests arrive.
    const vsthost::HostCall& first = host.Traffic().At(0);
    // The reference taken before these 100 appends still reads the first call, so growing the
    // record does not move its entries.
    for (int i = 0; i < 100; ++i) fake.Ask(audioMasterAutomate, i);
    EXPECT_EQ(first.opcode, audioMasterBeginEdit);
    // An index past the end returns an empty call with opcode 0 instead of failing.
    EXPECT_EQ(host.Traffic().At(100000).opcode, 0) << "beyond the record: an empty call";

    host.Traffic().Clear();
    host.Traffic().SetEnabled(false);
    // With recording disabled, requests are still answered but not counted.
    EXPECT_EQ(fake.Ask(audioMasterVersion), 2400) << "answered while not recording";
    EXPECT_EQ(host.Traffic().Count(), 0u);
}

// AskingEntry asks twice with a null record before Create can route it, yet gets its own host's
// product string. That makes 2 unrouted calls per instance and 4 for both. Afterwards each host
// holds its 2 entry requests plus only its own instance's calls: a has 2 + 1 = 3 and b has 2 + 2 =
// 4.
TEST(Routing, EachInstanceReachesTheHostThatCreatedIt)
{
    vsthost::Host a, b;
    a.SetProductString("host a");
    b.SetProductString("host b");
    vsthost::Instance first, second, silent;

    const int unroutedBefore = vsthost::Host::UnroutedCalls();
    ASSERT_TRUE(first.Create(&AskingEntry, &a)) << first.Error();
    EXPECT_STREQ(askedProduct, "host a") << "asked before the plug-in had a record";
    ASSERT_TRUE(second.Create(&AskingEntry, &b)) << second.Error();
    EXPECT_STREQ(askedProduct, "host b");
    EXPECT_EQ(vsthost::Host::UnroutedCalls() - unroutedBefore, 4) << "requests that named no record";
    for (const vsthost::Host* host : {&a, &b}) {
        ASSERT_EQ(host->Traffic().Count(), 2u);
        EXPECT_EQ(host->Traffic().At(0).effect, nullptr);
    }

    Fake(first).Ask(audioMasterAutomate, 1);
    Fake(second).Ask(audioMasterAutomate, 2);
    Fake(second).Ask(audioMasterAutomate, 3);
    EXPECT_EQ(a.Traffic().Count(), 3u);
    EXPECT_EQ(a.Traffic().At(2).effect, first.Effect());
    EXPECT_EQ(b.Traffic().Count(), 4u);
    EXPECT_EQ(b.Traffic().At(3).effect, second.Effect());
    EXPECT_EQ(b.Traffic().At(3).index, 3);
    // Routing leaves the record's user field as the plug-in had it.
    EXPECT_EQ(first.Effect()->user, nullptr) << "the record is left to the plug-in";

    // Created with no host, the plug-in receives a null callback.
    ASSERT_TRUE(silent.Create(&QuietEntry, nullptr));
    EXPECT_EQ(Fake(silent).host, nullptr) << "no host, no callback";
}

TEST(Routing, ClosedRecordsAndGoneHostsReachNoHost)
{
    auto host = std::make_unique<vsthost::Host>();
    host->SetProductString("product");
    vsthost::Instance instance;
    ASSERT_TRUE(instance.Create(&QuietEntry, host.get()));
    CloseRequests duringClose;
    Fake(instance).askOnClose = &duringClose;
    const int unroutedBefore = vsthost::Host::UnroutedCalls();
    // Close unroutes the record before sending effClose. During the close, the version is still
    // answered with 2400, but the product string gets 0 because no host is found. Both requests
    // count as unrouted, and neither is recorded.
    instance.Close();
    // Unrouted before effClose: the record's address is free for the next instance.
    EXPECT_EQ(duringClose.version, 2400);
    EXPECT_EQ(duringClose.product, 0);
    EXPECT_EQ(vsthost::Host::UnroutedCalls() - unroutedBefore, 2);
    EXPECT_EQ(host->Traffic().Count(), 0u);

    // A record routed by hand, whose host goes first.
    FakeEffect* stray = new FakeEffect(&vsthost::Host::Callback);
    host->Route(&stray->effect);
    // The vendor version was never set on this host, so it answers 0. The call is still recorded.
    EXPECT_EQ(stray->Ask(audioMasterGetVendorVersion), 0);
    EXPECT_EQ(host->Traffic().Count(), 1u);
    host.reset();
    // Once the host is destroyed, the record's requests count as unrouted again, making 3 since
    // the count was taken, but the version is still answered.
    EXPECT_EQ(stray->Ask(audioMasterVersion), 2400);
    EXPECT_EQ(vsthost::Host::UnroutedCalls() - unroutedBefore, 3);
    delete stray;
}

// Instances created, used and closed on several threads, two hosts between them,
// while the main thread reads the records.
TEST(Routing, ConcurrentInstancesKeepTheirTrafficApart)
{
    // Even-numbered threads use host 0 and odd-numbered ones host 1. The go flag releases all six
    // threads together to maximise overlap.
    constexpr int kThreads = 6, kRequests = 300;
    vsthost::Host hosts[2];
    std::atomic<bool> go{false};
    std::atomic<int> finished{0};
    std::vector<AEffect*> effects(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            vsthost::Instance instance;
            if (!instance.Create(&AskingEntry, &hosts[t % 2])) return;
            effects[static_cast<std::size_t>(t)] = instance.Effect();
            // Index t names the sending thread, and value i orders its requests.
            for (int i = 0; i < kRequests; ++i) Fake(instance).Ask(audioMasterAutomate, t, i);
            finished.fetch_add(1);
            // Kept open until every thread is done, so no record address is reused.
            while (finished.load() < kThreads) std::this_thread::yield();
        });
    go.store(true);
    while (finished.load() < kThreads)
        for (const vsthost::Host& host : hosts) (void)host.Traffic().At(host.Traffic().Count() - 1).opcode;
    for (std::thread& t : threads) t.join();

    for (int h = 0; h < 2; ++h) {
        SCOPED_TRACE(h);
        std::vector<int> next(kThreads, 0);
        int entryRequests = 0;
        // Null-record entries come from the entry points. Every other entry must carry its
        // thread's parity, its thread's record and values 0 through 299 in order.
        for (const vsthost::HostCall& call : hosts[h].Traffic().Snapshot()) {
            if (call.effect == nullptr) {
                ++entryRequests;
                continue;
            }
            ASSERT_EQ(call.opcode, audioMasterAutomate);
            ASSERT_EQ(call.index % 2, h) << "a request reached the other host";
            ASSERT_EQ(call.effect, effects[static_cast<std::size_t>(call.index)]);
            EXPECT_EQ(call.value, next[static_cast<std::size_t>(call.index)]++) << "out of order";
        }
        // Three threads per host, each with 2 entry requests, gives 6.
        EXPECT_EQ(entryRequests, 2 * kThreads / 2);
        for (int t = h; t < kThreads; t += 2) EXPECT_EQ(next[static_cast<std::size_t>(t)], kRequests);
    }
}

} // namespace
