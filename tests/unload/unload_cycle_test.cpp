// A host's plug-in scanner in a loop: load the library, make one instance, run
// it, close it, unload the library; many times in one process. Whatever the
// library sets up for itself must go when it is unloaded.
#include "Host.h"
#include "Instance.h"
#include "PluginModule.h"
#include "ProcessMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultCycles = 200;
constexpr long long kAllowedGrowth = 2LL * 1024 * 1024;
constexpr int kFrames = 256;

// Leak checkers run far fewer cycles: TARNWELL_UNLOAD_CYCLES sets the count.
int CycleCount()
{
    const char* text = std::getenv("TARNWELL_UNLOAD_CYCLES");
    const int count = text ? std::atoi(text) : 0;
    return count > 0 ? count : kDefaultCycles;
}

// Blocks of a steady tone, so every cycle has audible output to check.
struct Signal {
    std::vector<float> floats[2];
    std::vector<float> floatOut[2];
    std::vector<double> doubles[2];
    std::vector<double> doubleOut[2];

    Signal()
    {
        for (int c = 0; c < 2; ++c) {
            floats[c].resize(kFrames);
            doubles[c].resize(kFrames);
            floatOut[c].assign(kFrames, 0.0f);
            doubleOut[c].assign(kFrames, 0.0);
            for (int i = 0; i < kFrames; ++i) {
                doubles[c][i] = 0.5 * std::sin(2.0 * 3.141592653589793 * 220.0 * i / 48000.0);
                floats[c][i] = static_cast<float>(doubles[c][i]);
            }
        }
    }
};

// Empty when the output is finite and not silent; what is wrong otherwise.
template <typename Sample>
std::string CheckOutput(const std::vector<Sample>* outputs)
{
    double peak = 0.0;
    for (int c = 0; c < 2; ++c) {
        for (Sample value : outputs[c]) {
            if (!std::isfinite(static_cast<double>(value))) return "the output holds a non-finite sample";
            peak = std::max(peak, std::fabs(static_cast<double>(value)));
        }
    }
    return peak > 1e-4 ? "" : "the output is silent";
}

struct CycleResult {
    std::string failure; // empty when the cycle went as a host expects
    bool editorOpened = false;
};

// One scanner cycle, with the set-up, processing and state calls hosts make.
CycleResult RunCycle(void* parentWindow)
{
    CycleResult result;
    vsthost::PluginModule module;
    if (!module.Load(TARNWELL_MODULE_PATH)) {
        result.failure = module.Error();
        return result;
    }
    {
        vsthost::Host host;
        host.SetProductString("Unload Cycle Host");
        host.SetAudioSettings(48000.0, kFrames);
        vsthost::Instance instance;
        if (!instance.Create(module.Entry(), &host)) {
            result.failure = instance.Error();
            return result;
        }
        instance.Open();
        instance.SetSampleRate(48000.0f);
        instance.SetBlockSize(kFrames);
        instance.Resume();
        instance.StartProcess();

        Signal signal;
        float* in[2] = {signal.floats[0].data(), signal.floats[1].data()};
        float* out[2] = {signal.floatOut[0].data(), signal.floatOut[1].data()};
        for (int block = 0; block < 4; ++block) instance.ProcessReplacing(in, out, kFrames);
        result.failure = CheckOutput(signal.floatOut);
        if (!result.failure.empty()) return result;
        if (instance.CanDoubleReplace()) {
            double* inD[2] = {signal.doubles[0].data(), signal.doubles[1].data()};
            double* outD[2] = {signal.doubleOut[0].data(), signal.doubleOut[1].data()};
            instance.ProcessDoubleReplacing(inD, outD, kFrames);
            result.failure = CheckOutput(signal.doubleOut);
            if (!result.failure.empty()) return result;
        }

        instance.SetParameter(1, 0.8f);
        instance.SetProgram(1);
        const std::vector<std::uint8_t> state = instance.GetChunk(false);
        if (!state.empty()) instance.SetChunk(state, false);

        ERect rect{};
        if (parentWindow && instance.EditorRect(rect) && instance.OpenEditor(parentWindow)) {
            instance.IdleEditor();
            instance.CloseEditor();
            result.editorOpened = true;
        }
        instance.Close();
    }
    module.Unload();
    if (LibraryStillLoaded(TARNWELL_MODULE_PATH)) result.failure = "the library stayed mapped after unloading";
    return result;
}

long long Growth(std::size_t before, std::size_t after)
{
    return static_cast<long long>(after) - static_cast<long long>(before);
}

TEST(UnloadCycle, RepeatedLoadInstanceUnloadLeavesNothingBehind)
{
    void* parentWindow = CreateParentWindow();
    // The first cycle lets the process set up what it keeps for any library
    // (the loader's and the C library's own tables).
    CycleResult first = RunCycle(parentWindow);
    ASSERT_EQ(first.failure, "") << "first cycle";

    const int cycles = CycleCount();
    const ProcessMemory before = MeasureProcessMemory();
    const long slotBefore = NextThreadLocalSlot();
    int editorCycles = 0;
    for (int i = 0; i < cycles; ++i) {
        const CycleResult cycle = RunCycle(parentWindow);
        ASSERT_EQ(cycle.failure, "") << "cycle " << i + 1 << " of " << cycles;
        if (cycle.editorOpened) ++editorCycles;
    }
    const ProcessMemory after = MeasureProcessMemory();
    const long slotAfter = NextThreadLocalSlot();
    DestroyParentWindow(parentWindow);

    const long long heap = Growth(before.heapInUse, after.heapInUse);
    const long long committed = Growth(before.privateCommitted, after.privateCommitted);
    const long long workingSet = Growth(before.workingSet, after.workingSet);
    std::printf("%d cycles (%d with the editor open): heap in use %+lld bytes (%+.1f per cycle), private memory "
                "%+lld bytes, working set %+lld bytes\n",
                cycles, editorCycles, heap, static_cast<double>(heap) / cycles, committed, workingSet);

    EXPECT_EQ(slotAfter, slotBefore) << "thread-local storage slots lost to the library's loads";
    if (const char* tool = HeapToolInCharge()) {
        std::printf("%s owns the heap: its leak check judges this run\n", tool);
        return;
    }
    EXPECT_LT(heap, kAllowedGrowth);
    EXPECT_LT(committed, kAllowedGrowth);
    EXPECT_LT(workingSet, kAllowedGrowth);
}

} // namespace
