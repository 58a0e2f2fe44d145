// The timed benchmarks and the summary printed after them.
#include "Bench.h"
#include "EditorTimings.h"
#include "Machine.h"
#include "SummaryReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

namespace {

using benchmark::Counter;
using benchmark::State;

// Benchmark names, shared by the registrations and the summary.
constexpr const char* LinkedClean = "linked/Clean/guitar";
constexpr const char* LinkedDirty = "linked/Dirty/guitar";
constexpr const char* QuietDirty = "linked/Dirty/quiet_guitar";
constexpr const char* SilenceClean = "linked/Clean/silence_after_burst";
constexpr const char* SilenceDirty = "linked/Dirty/silence_after_burst";
constexpr const char* ModuleClean = "dlopen/Tarnwell_Clean/guitar";
constexpr const char* ModuleDirty = "dlopen/Tarnwell_Dirty/guitar";
constexpr const char* PeerGuitar = "dlopen/Peer/guitar";
// The position of each name is the parameter index that ParameterBenchmark passes to SetParameter,
// so the order must follow the plug-in's parameter order.
constexpr const char* KnobNames[] = {"Level", "Drive", "Low", "High"};

// The registrations and the summary both build setParameter names here, so the summary's lookups
// always match what was registered.
std::string SetParameterName(int knob) { return std::string("linked/setParameter/") + KnobNames[knob]; }

// Seconds per frame, from the CPU time of the timed part.
void CountFrames(State& state, double framesPerIteration)
{
    // The rate flag multiplies the value by the iteration count and divides by the CPU time,
    // giving frames per second. The invert flag turns that into seconds per frame. For example,
    // 512 frames × 1000 iterations in 0.01 s is 51.2 M frames/s, which is 19.5 ns per frame.
    state.counters["per_frame"] = Counter(framesPerIteration, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// No channel parameter to set (the peer).
constexpr float NoChannel = -1.0f;

// Hosts one instance, selects the channel when one is given, and times one 512-frame block of
// `signal` per iteration. The signal is built by the caller before registration, so no benchmark
// pays for building it.
void GuitarBenchmark(State& state, EntryProc entry, float channel, const std::vector<float>* signal)
{
    HostedEffect effect(entry, SampleRate, BlockSize);
    if (!effect.Ready()) {
        state.SkipWithError(effect.Error().c_str());
        return;
    }
    // A negative channel (NoChannel) leaves the effect's parameters as they are.
    if (channel >= 0.0f) effect.SetParameter(ChannelParameter, channel);
    SignalFeed feed(*signal, effect.Inputs());
    // Half a second first: filters settled, caches warm, and an output worth timing.
    const std::string problem = OutputProblem(effect, feed, 43, true);
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    state.SetLabel(effect.Name());
    // The feed supplies the blocks, so the state it keeps carries on from the warm-up into the
    // timed loop.
    for (auto _ : state) feed.Next(effect);
    CountFrames(state, BlockSize);
}

void SilenceBenchmark(State& state, EntryProc entry, float channel)
{
    HostedEffect effect(entry, SampleRate, BlockSize);
    if (!effect.Ready()) {
        state.SkipWithError(effect.Error().c_str());
        return;
    }
    effect.SetParameter(ChannelParameter, channel);
    SignalFeed burst(BurstInput(), effect.Inputs());
    SilenceFeed silence(effect.Inputs());
    // WholeBlocks rounds up to whole blocks, so this division is exact.
    const int silenceBlocks = WholeBlocks(SilenceSeconds) / BlockSize;

    // An untimed trial of the same burst and decay runs first. Only the last silent block's
    // outputs are checked for NaN or infinity before any timing.
    burst.PlayAll(effect);
    for (int b = 0; b < silenceBlocks; ++b) silence.Next(effect);
    for (int c = 0; c < effect.Outputs(); ++c)
        for (int i = 0; i < BlockSize; ++i)
            if (!std::isfinite(effect.Output(c)[i])) {
                state.SkipWithError("non-finite output in the silence after the burst");
                return;
            }

    // Only the silence is timed. Each pass replays the same burst first, so every
    // pass times the same decay from a loud state into silence.
    for (auto _ : state) {
        // Paused timing leaves the burst replay out of the CPU time, so only the decay into
        // silence counts.
        state.PauseTiming();
        burst.PlayAll(effect);
        state.ResumeTiming();
        for (int b = 0; b < silenceBlocks; ++b) silence.Next(effect);
    }
    // Frames per iteration count only the silent blocks, not the burst.
    CountFrames(state, static_cast<double>(silenceBlocks) * BlockSize);
}

void ParameterBenchmark(State& state, EntryProc entry, int knob)
{
    HostedEffect effect(entry, SampleRate, BlockSize);
    if (!effect.Ready()) {
        state.SkipWithError(effect.Error().c_str());
        return;
    }
    SignalFeed feed(GuitarInput(), effect.Inputs());
    // Eight blocks of guitar first, so the parameter changes hit an effect that is already
    // processing.
    for (int b = 0; b < 8; ++b) feed.Next(effect);
    // Two values in turn, so every call is a real change.
    const float values[2] = {0.25f, 0.75f};
    unsigned turn = 0;
    for (auto _ : state) {
        // `turn & 1` alternates between 0.25 and 0.75, so consecutive calls never set the same
        // value.
        effect.SetParameter(knob, values[turn & 1u]);
        ++turn;
    }
    // This works the same way as per_frame, with one call per iteration, so the figure is seconds
    // per SetParameter call.
    state.counters["per_call"] = Counter(1.0, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// This is a prefix match, so `--benchmark_repetitions=5` counts as present and the user's value
// wins over the defaults added below.
bool HasFlag(int argc, char** argv, const char* prefix)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

// Holds references to locals of RunBenchmarks, so the context must not outlive that call. The two
// flag strings are printed as notes beside the silence ratios.
struct SummaryContext {
    const SummaryReporter& reporter;
    const Targets& targets;
    const MachineInfo& machine;
    const CoreTiming& core;
    std::string peerName;
    std::string silenceFlagsClean;
    std::string silenceFlagsDirty;
};

// Prints the median ns per frame, the minimum, cycles (ns × measured GHz), and the real-time
// factor. At 20 ns per frame, (1/44100 s) / 20 ns ≈ 1134x, and at 3 GHz that is 60 cycles. Where
// the core clock was not measured, the cycles column prints 0.
void PrintFrameRow(const SummaryContext& s, const char* title, const std::string& name)
{
    const auto perFrame = s.reporter.Value(name, "per_frame");
    if (!perFrame) {
        std::printf("  %-34s %s\n", title, Missing(s.reporter, name).c_str());
        return;
    }
    const double ns = *perFrame * 1e9;
    const double realTime = (1.0 / SampleRate) / *perFrame;
    const double least = s.reporter.Minimum(name, "per_frame").value_or(*perFrame) * 1e9;
    std::printf("  %-34s %10.2f %8.2f %13.0f %11.0fx", title, ns, least, ns * s.core.ghz, realTime);
    // The cv column appears only when the reporter collected a "cv" aggregate, which needs
    // repetitions.
    if (const auto cv = s.reporter.Spread(name, "per_frame")) std::printf("  %5.1f%%", *cv * 100.0);
    std::printf("\n");
}

// A target of 0 prints the ratio alone.
void PrintRatioRow(const SummaryContext& s, const char* title, const std::string& numerator,
                   const std::string& denominator, double target, const std::string& note)
{
    const auto a = s.reporter.Value(numerator, "per_frame");
    const auto b = s.reporter.Value(denominator, "per_frame");
    // A missing or non-positive denominator prints n/a. The reason given comes from whichever side
    // is absent, with the numerator checked first.
    if (!a || !b || *b <= 0.0) {
        std::printf("  %-34s n/a (%s)\n", title, Missing(s.reporter, !a ? numerator : denominator).c_str());
        return;
    }
    const double ratio = *a / *b;
    std::printf("  %-34s %10.3f", title, ratio);
    const auto aLeast = s.reporter.Minimum(numerator, "per_frame");
    const auto bLeast = s.reporter.Minimum(denominator, "per_frame");
    // The ratio of minimums is printed only when both minimums exist and the denominator's is
    // positive.
    if (aLeast && bLeast && *bLeast > 0.0) std::printf(" %8.3f", *aLeast / *bLeast);
    // The target is judged on the ratio of medians, not of minimums.
    if (target > 0.0) std::printf("     target <= %.2f: %s", target, ratio <= target ? "met" : "MISSED");
    std::printf("%s%s\n", note.empty() ? "" : "   ", note.c_str());
}

void PrintMachine(const MachineInfo& machine, const CoreTiming& core)
{
    std::printf("machine  %s, %d logical cores, %.0f MHz nominal\n", machine.cpuModel.c_str(), machine.logicalCores,
                machine.nominalMhz);
    // When the clock is 0 (no timing on this platform), the latency line is left out.
    if (core.ghz > 0.0)
        std::printf("         measured clock %.2f GHz; scalar latency addsd %.1f, mulsd %.1f, divsd %.1f cycles\n",
                    core.ghz, core.addCycles, core.mulCycles, core.divCycles);
}

void PrintSummary(const SummaryContext& s)
{
    std::printf("\n=== Tarnwell summary: %.0f Hz, %d-frame blocks, one core, VST 2 processReplacing (float) ===\n",
                SampleRate, BlockSize);
    PrintMachine(s.machine, s.core);
    std::printf("input    guitar: %.1f s of plucked strings, peak %.1f dBFS (quiet: %.1f dBFS) on both inputs;\n"
                "         burst: %.1f s of 0 dBFS noise, then %.1f s of zeros timed\n",
                GuitarSeconds, PeakDb(GuitarInput()), PeakDb(QuietGuitarInput()), BurstSeconds, SilenceSeconds);
    std::printf("figures  CPU time, median and minimum over repetitions (ratios: of medians, then of minimums);\n"
                "         cycles at the measured clock; real time = (1/%.0f s) / cost per frame; cv = spread\n\n",
                SampleRate);

    std::printf("  %-34s %10s %8s %13s %12s %7s\n", "plug-in linked in", "ns/frame", "min", "cycles/frame",
                "real time", "cv");
    PrintFrameRow(s, "Clean, guitar", LinkedClean);
    PrintFrameRow(s, "Dirty, guitar", LinkedDirty);
    PrintFrameRow(s, "Dirty, quiet guitar", QuietDirty);
    PrintFrameRow(s, "Clean, silence after burst", SilenceClean);
    PrintFrameRow(s, "Dirty, silence after burst", SilenceDirty);
    // Silence should cost at most 10 % more per frame than guitar. The floating-point flags found
    // in silence follow as a note.
    PrintRatioRow(s, "silence / guitar, Clean", SilenceClean, LinkedClean, 1.10, s.silenceFlagsClean);
    PrintRatioRow(s, "silence / guitar, Dirty", SilenceDirty, LinkedDirty, 1.10, s.silenceFlagsDirty);
    PrintRatioRow(s, "quiet guitar / guitar, Dirty", QuietDirty, LinkedDirty, 0.0, "");

    std::printf("\n  %-34s %10s %8s\n", "setParameter (host path)", "ns/call", "min");
    for (int knob = 0; knob < 4; ++knob) {
        const std::string name = SetParameterName(knob);
        const auto perCall = s.reporter.Value(name, "per_call");
        const auto least = s.reporter.Minimum(name, "per_call");
        if (perCall)
            std::printf("  %-34s %10.1f %8.1f\n", KnobNames[knob], *perCall * 1e9, least.value_or(*perCall) * 1e9);
        else
            std::printf("  %-34s %s\n", KnobNames[knob], Missing(s.reporter, name).c_str());
    }

    std::printf("\n  %-34s %10s %8s %13s %12s %7s\n", "through dlopen", "ns/frame", "min", "cycles/frame", "real time",
                "cv");
    if (s.targets.module) {
        PrintFrameRow(s, "Tarnwell Clean, guitar", ModuleClean);
        PrintFrameRow(s, "Tarnwell Dirty, guitar", ModuleDirty);
    } else {
        std::printf("  %-34s skipped: %s\n", "Tarnwell module", s.targets.moduleProblem.c_str());
    }
    const std::string peerTitle = "peer " + s.peerName + ", guitar";
    if (s.targets.peer) PrintFrameRow(s, peerTitle.c_str(), PeerGuitar);
    else std::printf("  %-34s skipped: %s\n", "peer", s.targets.peerProblem.c_str());
    // The cost relative to the peer is compared only when both the module and the peer loaded.
    if (s.targets.module && s.targets.peer)
        PrintRatioRow(s, ("Tarnwell Dirty / " + s.peerName).c_str(), ModuleDirty, PeerGuitar, 0.15, "");
    PrintEditorSummary(s.reporter);
    std::printf("\n");
}

} // namespace

int RunBenchmarks(int argc, char** argv, const Options& options)
{
    // Medians of a few repetitions unless asked otherwise: the machine is shared.
    std::vector<char*> args(argv, argv + argc);
    // These are non-const char arrays because the argument vector holds `char*`. Being static,
    // they outlive Initialize and the runs.
    static char repetitions[] = "--benchmark_repetitions=3";
    static char aggregatesOnly[] = "--benchmark_display_aggregates_only=true";
    if (!HasFlag(argc, argv, "--benchmark_repetitions")) args.push_back(repetitions);
    if (!HasFlag(argc, argv, "--benchmark_display_aggregates_only") &&
        !HasFlag(argc, argv, "--benchmark_report_aggregates_only"))
        args.push_back(aggregatesOnly);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    // Initialize takes out the flags it recognises and lowers `count`. Anything left over besides
    // the program name ends the run with exit code 2.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

    // Every benchmark gets a "min" statistic. SummaryReporter picks it up as the aggregate named
    // "min" for Minimum().
    auto configure = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kNanosecond);
        b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    };
    // In editor mode no plug-in targets are loaded and no audio benchmarks are registered.
    if (options.editorOnly) {
        RegisterEditorBenchmarks(configure);
        SummaryReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        std::printf("\n=== Tarnwell editor summary: CPU time per call, median and minimum over repetitions ===\n");
        PrintMachine(ReadMachineInfo(), MeasureCoreTiming());
        PrintEditorSummary(reporter);
        std::printf("\n");
        return 0;
    }

    // The linked-in entry is used directly; the module and the peer are present only if loading
    // them succeeded.
    const Targets targets = LoadTargets(options);
    const EntryProc linked = targets.linkedIn;

    // Built before any timing, so no benchmark pays for them.
    const std::vector<float>* guitar = &GuitarInput();
    const std::vector<float>* quiet = &QuietGuitarInput();
    BurstInput();

    // Each registration passes the entry, the channel and the input pointer through to the
    // benchmark function's extra parameters.
    configure(benchmark::RegisterBenchmark(LinkedClean, &GuitarBenchmark, linked, CleanChannel, guitar));
    configure(benchmark::RegisterBenchmark(LinkedDirty, &GuitarBenchmark, linked, DirtyChannel, guitar));
    configure(benchmark::RegisterBenchmark(QuietDirty, &GuitarBenchmark, linked, DirtyChannel, quiet));
    configure(benchmark::RegisterBenchmark(SilenceClean, &SilenceBenchmark, linked, CleanChannel));
    configure(benchmark::RegisterBenchmark(SilenceDirty, &SilenceBenchmark, linked, DirtyChannel));
    for (int knob = 0; knob < 4; ++knob)
        configure(benchmark::RegisterBenchmark(SetParameterName(knob).c_str(), &ParameterBenchmark, linked, knob));

    std::string peerName = "peer";
    if (targets.module) {
        const EntryProc module = targets.module->Entry();
        configure(benchmark::RegisterBenchmark(ModuleClean, &GuitarBenchmark, module, CleanChannel, guitar));
        configure(benchmark::RegisterBenchmark(ModuleDirty, &GuitarBenchmark, module, DirtyChannel, guitar));
    } else {
        std::fprintf(stderr, "tarnwell-bench: Tarnwell through dlopen skipped: %s\n", targets.moduleProblem.c_str());
    }
    if (targets.peer) {
        // This throwaway instance is used only to read the peer's name for the summary. If it is
        // not ready or the name is empty, the name stays "peer".
        HostedEffect probe(targets.peer->Entry(), SampleRate, BlockSize);
        if (probe.Ready()) {
            const std::string name = probe.Name();
            if (!name.empty()) peerName = name;
        }
        configure(benchmark::RegisterBenchmark(PeerGuitar, &GuitarBenchmark, targets.peer->Entry(), NoChannel, guitar));
    } else {
        std::fprintf(stderr, "tarnwell-bench: peer skipped: %s\n", targets.peerProblem.c_str());
    }

    // The editor benchmarks are also registered in the full run, so the summary ends with their
    // figures.
    RegisterEditorBenchmarks(configure);

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Machine details and the measured clock are taken only after all benchmarks have finished.
    const MachineInfo machine = ReadMachineInfo();
    const CoreTiming core = MeasureCoreTiming();
    // The floating-point flags are gathered after the runs for each channel of the linked-in
    // effect and are shown as the notes on the silence ratios.
    SummaryContext summary{reporter, targets, machine, core, peerName,
                           FloatingPointFlagsInSilence(linked, CleanChannel),
                           FloatingPointFlagsInSilence(linked, DirtyChannel)};
    PrintSummary(summary);
    return 0;
}

} // namespace bench
