// Untimed checks: heap allocations while processing, the floating-point flags the
// processing raises, and the fixed run to profile under callgrind.
#include "AllocationCounter.h"
#include "Bench.h"

#include <cstdio>
#include <string>
#include <xmmintrin.h>

#if defined(TARNWELL_BENCH_HAVE_CALLGRIND_H)
#include <valgrind/callgrind.h>
#endif

namespace bench {

namespace {

// SSE status flags: sticky until cleared, set by any scalar or vector operation.
constexpr unsigned DenormalOperandFlag = 0x02;
constexpr unsigned UnderflowFlag = 0x10;
constexpr unsigned AllExceptionFlags = 0x3F;

void ClearFloatingPointFlags() { _mm_setcsr(_mm_getcsr() & ~AllExceptionFlags); }

std::string DescribeFloatingPointFlags(unsigned csr)
{
    std::string text;
    if (csr & DenormalOperandFlag) text += "denormal operands";
    if (csr & UnderflowFlag) text += std::string(text.empty() ? "" : ", ") + "underflow";
    return "FP flags: " + (text.empty() ? std::string("no denormal operand, no underflow") : text + " raised");
}

struct Phase {
    const char* name;
    AllocationCounts counts;
};

void PrintCounts(const Phase& phase)
{
    std::printf("    %-54s %6llu allocations, %6llu releases\n", phase.name,
                static_cast<unsigned long long>(phase.counts.allocations),
                static_cast<unsigned long long>(phase.counts.releases));
}

// Allocation counts and floating-point flags for one way in to the plug-in.
// Everything the phases need is built before the first window opens.
bool CheckTarget(const char* title, EntryProc entry)
{
    std::printf("  %s\n", title);
    // Creating an instance does allocate inside the plug-in: seeing that proves the
    // hooks reach this module, so the zeros below mean something. The host is made
    // first and the record is not routed, so only the entry point is counted.
    vsthost::Host probeHost;
    probeHost.Traffic().SetEnabled(false);
    StartCountingAllocations();
    AEffect* probe = probeHost.CallEntry(entry);
    const AllocationCounts creation = StopCountingAllocations();
    if (probe) probe->dispatcher(probe, effClose, 0, 0, nullptr, 0.0f);
    std::printf("    %-54s %6llu allocations (seen, as expected)\n", "creating an instance (the entry point alone)",
                static_cast<unsigned long long>(creation.allocations));
    if (creation.allocations == 0) {
        std::printf("    no allocation seen while the plug-in built itself: the count cannot be trusted here\n");
        return false;
    }
    HostedEffect effect(entry, SampleRate, BlockSize);
    if (!effect.Ready()) {
        std::printf("    cannot open the effect: %s\n", effect.Error().c_str());
        return false;
    }
    SignalFeed guitar(GuitarInput(), effect.Inputs());
    SignalFeed burst(BurstInput(), effect.Inputs());
    SilenceFeed silence(effect.Inputs());
    const int guitarBlocks = WholeBlocks(10.0) / BlockSize;
    const int silenceBlocks = WholeBlocks(10.0) / BlockSize;
    // The first call of each kind goes before the windows: lazy symbol binding in a
    // freshly loaded module is the loader's work, not the plug-in's.
    guitar.Next(effect);
    effect.SetParameter(LevelParameter, 0.5f);

    Phase phases[3] = {{"Dirty: 10 s guitar, 1 s 0 dBFS burst, 10 s silence", {}},
                       {"Clean: 10 s guitar, 1 s 0 dBFS burst, 10 s silence", {}},
                       {"setParameter: 1000 x each knob, 100 channel switches", {}}};
    // Raw status words: describing them in text would allocate inside the window.
    unsigned flags[2][2] = {};
    for (int p = 0; p < 2; ++p) {
        effect.SetParameter(ChannelParameter, p == 0 ? DirtyChannel : CleanChannel);
        ClearFloatingPointFlags();
        StartCountingAllocations();
        for (int b = 0; b < guitarBlocks; ++b) guitar.Next(effect);
        flags[p][0] = _mm_getcsr();
        burst.PlayAll(effect);
        ClearFloatingPointFlags();
        for (int b = 0; b < silenceBlocks; ++b) silence.Next(effect);
        flags[p][1] = _mm_getcsr();
        phases[p].counts = StopCountingAllocations();
    }
    StartCountingAllocations();
    for (int i = 0; i < 1000; ++i)
        for (int knob = LevelParameter; knob <= HighParameter; ++knob)
            effect.SetParameter(knob, static_cast<float>(i % 11) / 10.0f);
    for (int i = 0; i < 100; ++i) effect.SetParameter(ChannelParameter, i % 2 ? DirtyChannel : CleanChannel);
    phases[2].counts = StopCountingAllocations();

    bool clean = true;
    for (const Phase& phase : phases) {
        PrintCounts(phase);
        clean = clean && phase.counts.allocations == 0 && phase.counts.releases == 0;
    }
    std::printf("    Dirty guitar: %s\n", DescribeFloatingPointFlags(flags[0][0]).c_str());
    std::printf("    Dirty silence after burst: %s\n", DescribeFloatingPointFlags(flags[0][1]).c_str());
    std::printf("    Clean guitar: %s\n", DescribeFloatingPointFlags(flags[1][0]).c_str());
    std::printf("    Clean silence after burst: %s\n", DescribeFloatingPointFlags(flags[1][1]).c_str());
    return clean;
}

} // namespace

std::string FloatingPointFlagsInSilence(EntryProc entry, float channel)
{
    HostedEffect effect(entry, SampleRate, BlockSize);
    if (!effect.Ready()) return "flags unknown: " + effect.Error();
    effect.SetParameter(ChannelParameter, channel);
    SignalFeed burst(BurstInput(), effect.Inputs());
    SilenceFeed silence(effect.Inputs());
    burst.PlayAll(effect);
    ClearFloatingPointFlags();
    const int silenceBlocks = WholeBlocks(SilenceSeconds) / BlockSize;
    for (int b = 0; b < silenceBlocks; ++b) silence.Next(effect);
    return DescribeFloatingPointFlags(_mm_getcsr());
}

int RunChecks(const Options& options)
{
    std::printf("Heap allocations while processing after set-up, and the floating-point flags raised\n"
                "(%.0f Hz, %d-frame blocks, float processReplacing)\n",
                SampleRate, BlockSize);
    if (!AllocationHooksActive()) {
        std::printf("  the counting hooks do not stand in front of the C library's allocator: nothing can be "
                    "counted\n");
        return 1;
    }
    GuitarInput();
    BurstInput();
    const Targets targets = LoadTargets(options);
    bool clean = CheckTarget("plug-in linked in", targets.linkedIn);
    if (targets.module) clean = CheckTarget(("module through dlopen: " + targets.module->Path()).c_str(),
                                            targets.module->Entry()) && clean;
    else std::printf("  module through dlopen: skipped: %s\n", targets.moduleProblem.c_str());
    std::printf("%s\n", clean ? "result: no allocation while processing or changing parameters"
                              : "result: ALLOCATIONS while processing or changing parameters");
    return clean ? 0 : 1;
}

int RunCallgrind(const Options& options)
{
    // The plug-in linked in only: loading modules under valgrind adds nothing here.
    HostedEffect effect(LinkedInEntry(), SampleRate, BlockSize);
    if (!effect.Ready()) {
        std::fprintf(stderr, "tarnwell-bench: cannot open the effect: %s\n", effect.Error().c_str());
        return 1;
    }
    const std::vector<float> signal = GuitarSignal(options.callgrindSeconds, GuitarPeakDb);
    SignalFeed feed(signal, effect.Inputs());
#if defined(TARNWELL_BENCH_HAVE_CALLGRIND_H)
    if (!RUNNING_ON_VALGRIND)
        std::printf("note: not running under valgrind; run with valgrind --tool=callgrind to get profiles\n");
#else
    std::printf("note: built without valgrind/callgrind.h: one profile covers set-up and both channels\n");
#endif
    struct {
        const char* name;
        float value;
    } const channels[] = {{"dirty", DirtyChannel}, {"clean", CleanChannel}};
    for (const auto& channel : channels) {
        effect.SetParameter(ChannelParameter, channel.value);
        for (int b = 0; b < 8; ++b) feed.Next(effect);
#if defined(TARNWELL_BENCH_HAVE_CALLGRIND_H)
        CALLGRIND_ZERO_STATS;
#endif
        feed.PlayAll(effect);
#if defined(TARNWELL_BENCH_HAVE_CALLGRIND_H)
        CALLGRIND_DUMP_STATS_AT(channel.name);
#endif
        std::printf("callgrind-phase %s frames %d blocks %d\n", channel.name, feed.Blocks() * BlockSize,
                    feed.Blocks());
    }
    return 0;
}

} // namespace bench
