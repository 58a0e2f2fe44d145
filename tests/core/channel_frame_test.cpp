/*
 * Checks how the effect base turns its channel text into configurations and channel counts, keeps
 * one scratch array and one slot per channel, and carries host buffers through processing.
 * TestEffect logs each ProcessAudio call, and its process hook replaces copy-through processing,
 * so a test sees exactly which arrays and frame counts arrive. The order the tests follow is to
 * connect channels and set the block size first, then either attach host buffers and run one
 * block, or call ProcessHostFloat or ProcessHostDouble, which cut a host block into slices no
 * longer than the block size. Null buffers, a missing block size and unconnected channels are
 * covered too.
 */
#include "TestEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// The default setup with only the channel text replaced; a null text gives an effect with no
// channel configurations.
TestEffectSetup Channels(const char* text)
{
    TestEffectSetup s;
    s.channels = text;
    return s;
}

// An effect as the host adapter leaves it: all channels connected, a block size set.
struct ConnectedEffect : TestEffect {
    ConnectedEffect(const char* channels, int frames) : TestEffect(Channels(channels))
    {
        SetInputConnections(0, InputChannelCount(), true);
        SetOutputConnections(0, OutputChannelCount(), true);
        // SetBlockSize refuses 0, so a ConnectedEffect built with 0 frames has no block size,
        // which the tests without a block size rely on.
        SetBlockSize(frames);
    }
};

// Output = input / 2 + running frame number: any slice that starts at the wrong
// place or is processed twice shows up in the result.
void HalfPlusFrameCounter(TestEffect& fx, int* counter)
{
    // The counter lives outside the effect and advances once per frame across all calls, so frame
    // k of the whole stream gets k added however the stream was sliced. An output with no matching
    // input gets only the counter. Example: input 6 at frame 3 gives 6 * 0.5 + 3 = 6.
    fx.process = [&fx, counter](double** in, double** out, int frames) {
        for (int k = 0; k < frames; ++k, ++*counter)
            for (int c = 0; c < fx.OutputChannelCount(); ++c)
                out[c][k] = (c < fx.InputChannelCount() ? in[c][k] * 0.5 : 0.0) + *counter;
    };
}

std::vector<float> Ramp(int n, float start)
{
    // Values start, start + 1, start + 2, and so on.
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = start + static_cast<float>(k);
    return v;
}

} // namespace

TEST(ChannelConfigs, ParsedFromTheChannelText)
{
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> configs;
        int inputs, outputs;
    };
    // The channel counts are the largest taken from any configuration: "1-2 4-0" gives 4 inputs
    // and 2 outputs, although no configuration has both.
    const Case cases[] = {
        {"1-1 2-2", {{1, 1}, {2, 2}}, 2, 2},
        {"2-2", {{2, 2}}, 2, 2},
        {"1-2 4-0", {{1, 2}, {4, 0}}, 4, 2},
        {nullptr, {}, 0, 0},
    };
    for (const Case& c : cases) {
        const char* what = c.text ? c.text : "(none)";
        TestEffect fx(Channels(c.text));
        ASSERT_EQ(fx.ChannelConfigCount(), static_cast<int>(c.configs.size())) << what;
        for (int i = 0; i < fx.ChannelConfigCount(); ++i) {
            EXPECT_EQ(fx.ChannelConfig(i)->nIn, c.configs[static_cast<std::size_t>(i)].first) << what;
            EXPECT_EQ(fx.ChannelConfig(i)->nOut, c.configs[static_cast<std::size_t>(i)].second) << what;
        }
        // One past the last index gives null.
        EXPECT_EQ(fx.ChannelConfig(fx.ChannelConfigCount()), nullptr);
        EXPECT_EQ(fx.InputChannelCount(), c.inputs) << what;
        EXPECT_EQ(fx.OutputChannelCount(), c.outputs) << what;
    }
}

TEST(ChannelConfigs, LegalIO)
{
    struct Case {
        const char* text;
        int nIn, nOut;
        bool legal;
    };
    // -1 matches any count: with "1-1 2-2", 1:-1 is legal because a configuration has one input,
    // and -1:3 is not because none has three outputs. 0:0 matches no configuration, and with no
    // configurations even -1:-1 fails.
    const Case cases[] = {
        {"1-1 2-2", 1, 1, true},   {"1-1 2-2", 2, 2, true},  {"1-1 2-2", 1, 2, false},
        {"1-1 2-2", 2, 1, false},  {"1-1 2-2", 1, -1, true}, {"1-1 2-2", -1, -1, true},
        {"1-1 2-2", -1, 2, true},  {"1-1 2-2", 0, 0, false}, {"1-1 2-2", -1, 3, false},
        {"2-2", 1, -1, false},     {"2-2", -1, 2, true},     {"1-2 4-0", 4, 0, true},
        {"1-2 4-0", 1, 0, false},  {nullptr, -1, -1, false},
    };
    for (const Case& c : cases) {
        TestEffect fx(Channels(c.text));
        EXPECT_EQ(fx.LegalIO(c.nIn, c.nOut), c.legal) << (c.text ? c.text : "(none)") << " " << c.nIn << ":" << c.nOut;
    }
}

TEST(ChannelFrame, NewChannelsAreUnconnectedAndEmpty)
{
    // The default channel text "1-1 2-2" gives two channels each way.
    TestEffect fx;
    ASSERT_EQ(fx.InputChannelCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(fx.InputChannel(i)->connected);
        EXPECT_EQ(fx.InputChannel(i)->scratch.Size(), 0);
        // Before a block size is set there is no scratch array, so every slot is null.
        EXPECT_EQ(fx.InputSlots()[i], nullptr);
        EXPECT_FALSE(fx.OutputChannel(i)->connected);
        EXPECT_EQ(fx.OutputChannel(i)->floatTarget, nullptr);
        EXPECT_EQ(fx.OutputChannel(i)->scratch.Size(), 0);
        EXPECT_EQ(fx.OutputSlots()[i], nullptr);
    }
    EXPECT_EQ(fx.InputChannel(2), nullptr);
}

TEST(ChannelFrame, SetBlockSizeSizesAndZeroesEveryScratchArray)
{
    TestEffect fx;
    fx.SetOutputConnections(1, 1, true);
    // 64 frames at 8 bytes per double gives 512 zeroed bytes per scratch array, for every input
    // and output.
    fx.SetBlockSize(64);
    EXPECT_EQ(fx.BlockSize(), 64);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fx.InputChannel(i)->scratch.Size(), 64 * 8);
        EXPECT_EQ(fx.OutputChannel(i)->scratch.Size(), 64 * 8);
        EXPECT_EQ(TestEffect::ScratchOf(fx.InputChannel(i)->scratch), std::vector<double>(64, 0.0));
        // An unconnected channel's slot is its own scratch array.
        EXPECT_EQ(fx.InputSlots()[i], reinterpret_cast<const double*>(fx.InputChannel(i)->scratch.Data()));
    }
    EXPECT_EQ(fx.OutputSlots()[0], reinterpret_cast<const double*>(fx.OutputChannel(0)->scratch.Data()));
    // Connected too: never left pointing at a freed array before the next attach.
    EXPECT_EQ(fx.OutputSlots()[1], reinterpret_cast<const double*>(fx.OutputChannel(1)->scratch.Data()));
}

TEST(ChannelFrame, SetBlockSizeKeepsContentsOnlyWhenTheSizeIsTheSame)
{
    TestEffect fx;
    fx.SetBlockSize(16);
    fx.InputSlots()[0][3] = 0.75;
    // The same size leaves the contents alone; any other size, larger or smaller, zeroes every
    // sample.
    fx.SetBlockSize(16);
    EXPECT_EQ(fx.InputSlots()[0][3], 0.75);
    fx.SetBlockSize(32);
    EXPECT_EQ(TestEffect::ScratchOf(fx.InputChannel(0)->scratch), std::vector<double>(32, 0.0));
    fx.InputSlots()[0][3] = 0.75;
    fx.SetBlockSize(8); // smaller is a change too
    EXPECT_EQ(TestEffect::ScratchOf(fx.InputChannel(0)->scratch), std::vector<double>(8, 0.0));
}

TEST(ChannelFrame, SetBlockSizeRefusesImpossibleSizes)
{
    TestEffect fx;
    fx.SetBlockSize(128);
    // 0 frames would leave no scratch space and silence double-precision processing.
    for (int bad : {0, -1, -1024, INT32_MIN, INT32_MAX, INT32_MAX / 8 + 1}) {
        // INT32_MAX / 8 + 1 = 268435456 frames would need 2^31 bytes of scratch, one more than an
        // int32 holds. Every refused size leaves the block size at 128 and each scratch array at
        // 1024 bytes.
        fx.SetBlockSize(bad);
        EXPECT_EQ(fx.BlockSize(), 128) << bad;
        EXPECT_EQ(fx.InputChannel(1)->scratch.Size(), 128 * 8) << bad;
        EXPECT_EQ(fx.OutputChannel(1)->scratch.Size(), 128 * 8) << bad;
    }
}

TEST(ChannelFrame, ConnectionRangesStopAtTheLastChannel)
{
    struct Case {
        int first, count;
        std::vector<bool> connected;
    };
    // Ranges are clipped to channels 0..3: start 2 with count 100 connects 2 and 3, and count
    // INT32_MAX from 1 connects 1..3 without first + count overflowing. A start of 4, a negative
    // start or a count of 0 connects nothing, not even the part of -1..1 that overlaps real
    // channels.
    const Case cases[] = {
        {0, 4, {true, true, true, true}}, {2, 100, {false, false, true, true}}, {3, 1, {false, false, false, true}},
        {4, 1, {false, false, false, false}}, {-1, 3, {false, false, false, false}},
        {1, 0, {false, false, false, false}}, {1, INT32_MAX, {false, true, true, true}},
    };
    for (const Case& c : cases) {
        TestEffect in(Channels("4-4"));
        in.SetInputConnections(c.first, c.count, true);
        in.SetOutputConnections(c.first, c.count, true);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(in.InputChannel(i)->connected, c.connected[static_cast<std::size_t>(i)]) << c.first << "+" << c.count;
            EXPECT_EQ(in.OutputChannel(i)->connected, c.connected[static_cast<std::size_t>(i)]) << c.first << "+" << c.count;
        }
    }
}

TEST(ChannelFrame, DisconnectingPointsTheSlotAtTheScratchArray)
{
    ConnectedEffect fx("2-2", 8);
    std::vector<double> host(8, 1.0);
    double* buffers[] = {host.data(), host.data()};
    // Attached double buffers become the slots directly, and two channels may share one host
    // array.
    fx.AttachInputs(0, 2, buffers);
    fx.AttachOutputs(0, 2, buffers);
    ASSERT_EQ(fx.InputSlots()[1], host.data());
    // Disconnecting moves the slot back to the channel's own scratch array while the other channel
    // keeps the host buffer.
    fx.SetInputConnections(1, 1, false);
    fx.SetOutputConnections(1, 1, false);
    EXPECT_EQ(fx.InputSlots()[1], reinterpret_cast<const double*>(fx.InputChannel(1)->scratch.Data()));
    EXPECT_EQ(fx.OutputSlots()[1], reinterpret_cast<const double*>(fx.OutputChannel(1)->scratch.Data()));
    EXPECT_EQ(fx.InputSlots()[0], host.data()); // others keep theirs
}

TEST(ChannelFrame, FloatInputsGoToConnectedChannelsInOrder)
{
    ConnectedEffect fx("2-2", 4);
    fx.SetInputConnections(1, 1, false); // only channel 0 connected
    std::vector<float> a = {0.5f, -0.25f, 1.0f, 0.125f};
    std::vector<float> b = {9.0f, 9.0f, 9.0f, 9.0f};
    float* host[] = {a.data(), b.data()};
    // Host float buffers go to connected channels in order: with only channel 0 connected, a is
    // converted into its scratch and b goes unused. Float input is always converted, so both slots
    // point at scratch, and unconnected channel 1 stays zero.
    fx.AttachInputs(0, 2, host, 4);
    EXPECT_EQ(TestEffect::ScratchOf(fx.InputChannel(0)->scratch), (std::vector<double>{0.5, -0.25, 1.0, 0.125}));
    EXPECT_EQ(fx.InputSlots()[0], reinterpret_cast<const double*>(fx.InputChannel(0)->scratch.Data()));
    EXPECT_EQ(fx.InputSlots()[1], reinterpret_cast<const double*>(fx.InputChannel(1)->scratch.Data()));
    EXPECT_EQ(TestEffect::ScratchOf(fx.InputChannel(1)->scratch), std::vector<double>(4, 0.0));

    // With channel 0 unconnected and 1 connected, channel 1 takes the first host buffer.
    fx.SetInputConnections(0, 1, false);
    // After the swap, a goes to channel 1, the first connected channel.
    fx.SetInputConnections(1, 1, true);
    fx.AttachInputs(0, 2, host, 4);
    EXPECT_EQ(TestEffect::ScratchOf(fx.InputChannel(1)->scratch), (std::vector<double>{0.5, -0.25, 1.0, 0.125}));
    // Channel 0 held that block before it was disconnected; now it is silent.
    EXPECT_EQ(TestEffect::ScratchOf(fx.InputChannel(0)->scratch), std::vector<double>(4, 0.0));
}

TEST(HostProcessing, AnInputDisconnectedAfterABlockIsSilent)
{
    ConnectedEffect fx("1-1 2-2", 4);
    std::vector<std::vector<double>> heard1;
    // Keeps a copy of channel 1's input from every block.
    fx.process = [&](double** in, double**, int frames) { heard1.emplace_back(in[1], in[1] + frames); };
    std::vector<float> a = Ramp(4, 1.0f), b = Ramp(4, 10.0f), out0(4), out1(4);
    float* ins[] = {a.data(), b.data()};
    float* outs[] = {out0.data(), out1.data()};
    // First block, both inputs connected: channel 1 hears b, 10 to 13.
    fx.ProcessHostFloat(ins, outs, 4, false);
    // The host now announces a single input: channel 1 must not replay the last block.
    fx.SetInputConnections(1, 1, false);
    fx.ProcessHostFloat(ins, outs, 4, false);
    // The accumulating form must hear silence on channel 1 as well.
    fx.ProcessHostFloat(ins, outs, 4, true);
    ASSERT_EQ(heard1.size(), 3u);
    EXPECT_EQ(heard1[0], (std::vector<double>{10, 11, 12, 13}));
    EXPECT_EQ(heard1[1], std::vector<double>(4, 0.0));
    EXPECT_EQ(heard1[2], std::vector<double>(4, 0.0));
}

TEST(ChannelFrame, DoubleBuffersAreUsedInPlace)
{
    ConnectedEffect fx("1-1 2-2", 4);
    std::vector<double> in0(4, 0.1), in1(4, 0.2), out0(4), out1(4);
    double* ins[] = {in0.data(), in1.data()};
    double* outs[] = {out0.data(), out1.data()};
    bool sawHostBuffers = false;
    // No copy is made: processing receives the host's own double arrays.
    fx.process = [&](double** in, double** out, int) {
        sawHostBuffers = in[0] == in0.data() && in[1] == in1.data() && out[0] == out0.data() && out[1] == out1.data();
    };
    fx.AttachInputs(0, 2, ins);
    fx.AttachOutputs(0, 2, outs);
    // RunBlock processes the attached slots for the given number of frames.
    fx.RunBlock(4);
    EXPECT_TRUE(sawHostBuffers);
}

TEST(ChannelFrame, FloatOutputIsConvertedToTheNearestFloat)
{
    ConnectedEffect fx("2-2", 3);
    fx.SetOutputConnections(1, 1, false);
    // 1e-50 is below the smallest float and converts to 0.0f; 0.1 and -1/3 become their nearest
    // floats.
    const double produced[] = {0.1, -1.0 / 3.0, 1e-50};
    fx.process = [&](double**, double** out, int frames) {
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < frames; ++k) out[c][k] = produced[k];
    };
    std::vector<float> host0(3, 7.0f), host1(3, 7.0f);
    float* outs[] = {host0.data(), host1.data()};
    fx.AttachOutputs(0, 2, outs);
    // Converts only connected outputs into the host float buffers.
    fx.RunBlockToFloat(3);
    EXPECT_EQ(host0, (std::vector<float>{0.1f, static_cast<float>(-1.0 / 3.0), 0.0f}));
    // The unconnected channel's output stays in its scratch array; the host's
    // second buffer is not touched.
    EXPECT_EQ(host1, std::vector<float>(3, 7.0f));
    EXPECT_EQ(fx.OutputSlots()[1][0], 0.1);
}

TEST(ChannelFrame, AddingToFloatSumsInSinglePrecision)
{
    ConnectedEffect fx("1-1", 2);
    // 2^-24 + 2^-50 becomes 2^-24 as a float, and 1 + 2^-24 rounds to 1 in single
    // precision; a sum formed in double would round up instead.
    const double tiny = std::ldexp(1.0, -24) + std::ldexp(1.0, -50);
    fx.process = [&](double**, double** out, int) {
        out[0][0] = 0.5;
        out[0][1] = tiny;
    };
    std::vector<float> host = {0.25f, 1.0f};
    float* outs[] = {host.data()};
    fx.AttachOutputs(0, 1, outs);
    fx.RunBlockAddToFloat(2);
    // 0.25 + 0.5 is exactly 0.75 in single precision.
    EXPECT_EQ(host[0], 0.75f);
    EXPECT_EQ(host[1], 1.0f);
}

TEST(ChannelFrame, CopyThroughProcessing)
{
    struct Case {
        const char* channels;
        std::vector<std::vector<double>> expected; // per output channel
    };
    // Copy-through maps input c to output c and zeroes an output with no matching input; with
    // "2-1" there is one output, so the second host array keeps its 9s.
    const Case cases[] = {
        {"2-2", {{1, 2, 3}, {-1, -2, -3}}},
        {"1-2", {{1, 2, 3}, {0, 0, 0}}}, // a further output is silent
        {"2-1", {{1, 2, 3}}},
    };
    for (const Case& c : cases) {
        ConnectedEffect fx(c.channels, 3);
        std::vector<double> in0 = {1, 2, 3}, in1 = {-1, -2, -3};
        std::vector<double> out0(3, 9.0), out1(3, 9.0);
        double* ins[] = {in0.data(), in1.data()};
        double* outs[] = {out0.data(), out1.data()};
        fx.ProcessHostDouble(ins, outs, 3);
        EXPECT_EQ(out0, c.expected[0]) << c.channels;
        if (c.expected.size() > 1) EXPECT_EQ(out1, c.expected[1]) << c.channels;
        else EXPECT_EQ(out1, std::vector<double>(3, 9.0)) << c.channels;
    }
}

TEST(ChannelFrame, WithoutChannelsProcessingGetsNoArrays)
{
    // A null channel text leaves no channels, so every call hands processing null arrays; 16
    // frames equal the block size, giving one ProcessAudio call per call here, three in all.
    ConnectedEffect fx(nullptr, 16);
    fx.RunBlock(16);
    fx.ProcessHostFloat(nullptr, nullptr, 16, false);
    fx.ProcessHostDouble(nullptr, nullptr, 16);
    ASSERT_EQ(fx.processCalls.size(), 3u);
    for (const auto& call : fx.processCalls) {
        EXPECT_TRUE(call.inputsNull);
        EXPECT_TRUE(call.outputsNull);
        EXPECT_EQ(call.frames, 16);
    }
}

TEST(ChannelFrame, RestrictExtraChannelsKeepsTwoInputsAndConnectsAllOutputs)
{
    TestEffect fx(Channels("4-4"));
    fx.SetInputConnections(0, 4, true);
    fx.SetOutputConnections(0, 2, true);
    fx.SetBlockSize(8);
    double* outputSlot3 = fx.OutputSlots()[3];
    // For this 4-4 effect, only the first two inputs stay connected and every output is connected.
    fx.RestrictExtraChannels();
    const bool inputs[] = {true, true, false, false};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fx.InputChannel(i)->connected, inputs[i]) << i;
        EXPECT_TRUE(fx.OutputChannel(i)->connected) << i;
    }
    // Disconnected input 2 points back at its scratch; output 3 was unconnected, so its slot
    // already was its scratch, and connecting it leaves the slot where it was.
    EXPECT_EQ(fx.InputSlots()[2], reinterpret_cast<const double*>(fx.InputChannel(2)->scratch.Data()));
    EXPECT_EQ(fx.OutputSlots()[3], outputSlot3);

    ConnectedEffect stereo("1-1 2-2", 8);
    stereo.SetOutputConnections(1, 1, false);
    // In this two-channel setup nothing changes: input 1 stays connected and output 1 stays
    // unconnected.
    stereo.RestrictExtraChannels();
    EXPECT_TRUE(stereo.InputChannel(1)->connected);
    EXPECT_FALSE(stereo.OutputChannel(1)->connected);
}

TEST(HostProcessing, LongFloatBlocksAreCutIntoSlices)
{
    for (bool accumulate : {false, true}) {
        ConnectedEffect fx("2-2", 4);
        int counter = 0;
        HalfPlusFrameCounter(fx, &counter);
        std::vector<float> in0 = Ramp(10, 0.0f), in1 = Ramp(10, 100.0f);
        std::vector<float> out0(10, 1.0f), out1(10, 2.0f);
        float* ins[] = {in0.data(), in1.data()};
        float* outs[] = {out0.data(), out1.data()};
        // 10 frames with block size 4 are processed as slices of 4, 4 and 2; when accumulating,
        // results add onto the 1.0 and 2.0 already in the host buffers.
        fx.ProcessHostFloat(ins, outs, 10, accumulate);

        ASSERT_EQ(fx.processCalls.size(), 3u);
        EXPECT_EQ(fx.processCalls[0].frames, 4);
        EXPECT_EQ(fx.processCalls[1].frames, 4);
        EXPECT_EQ(fx.processCalls[2].frames, 2);
        for (int k = 0; k < 10; ++k) {
            const float base0 = accumulate ? 1.0f : 0.0f, base1 = accumulate ? 2.0f : 0.0f;
            // Frame 3 on channel 0: input 3 gives 1.5, plus counter 3 is 4.5, plus 1.0 when
            // accumulating.
            EXPECT_EQ(out0[static_cast<std::size_t>(k)], base0 + static_cast<float>(k * 0.5 + k)) << k;
            EXPECT_EQ(out1[static_cast<std::size_t>(k)], base1 + static_cast<float>((100 + k) * 0.5 + k)) << k;
        }
    }
}

TEST(HostProcessing, SlicedOutputEqualsAHostSendingTheSlices)
{
    std::vector<float> in0 = Ramp(11, -5.0f), in1 = Ramp(11, 3.0f);

    ConnectedEffect whole("2-2", 3);
    int wholeCounter = 0;
    HalfPlusFrameCounter(whole, &wholeCounter);
    std::vector<float> a0(11), a1(11);
    float* ins[] = {in0.data(), in1.data()};
    float* outsA[] = {a0.data(), a1.data()};
    whole.ProcessHostFloat(ins, outsA, 11, false);

    ConnectedEffect sliced("2-2", 3);
    int slicedCounter = 0;
    HalfPlusFrameCounter(sliced, &slicedCounter);
    std::vector<float> b0(11), b1(11);
    // The host sends 3, 3, 3 and 2 frames, the same slices the whole block is cut into with block
    // size 3, and the counter carries across calls, so both outputs must match exactly.
    for (int done = 0; done < 11; done += 3) {
        float* sliceIn[] = {in0.data() + done, in1.data() + done};
        float* sliceOut[] = {b0.data() + done, b1.data() + done};
        sliced.ProcessHostFloat(sliceIn, sliceOut, std::min(3, 11 - done), false);
    }
    EXPECT_EQ(a0, b0);
    EXPECT_EQ(a1, b1);
}

TEST(HostProcessing, LongDoubleBlocksAreCutIntoSlicesAlsoInPlace)
{
    ConnectedEffect fx("2-2", 4);
    int counter = 0;
    HalfPlusFrameCounter(fx, &counter);
    std::vector<double> ch0(10), ch1(10);
    for (int k = 0; k < 10; ++k) {
        ch0[static_cast<std::size_t>(k)] = k;
        ch1[static_cast<std::size_t>(k)] = 100 + k;
    }
    double* bufs[] = {ch0.data(), ch1.data()}; // the host processes in place
    // Input and output are the same arrays, and the expected values use the original samples, so
    // sliced in-place processing must still give input * 0.5 + frame number for every frame.
    fx.ProcessHostDouble(bufs, bufs, 10);
    ASSERT_EQ(fx.processCalls.size(), 3u);
    EXPECT_EQ(fx.processCalls[2].frames, 2);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(ch0[static_cast<std::size_t>(k)], k * 0.5 + k) << k;
        EXPECT_EQ(ch1[static_cast<std::size_t>(k)], (100 + k) * 0.5 + k) << k;
    }
}

TEST(HostProcessing, NullChannelPointersAreSilenceOrDiscarded)
{
    // Float: channel 1 has no input and no output buffer.
    {
        ConnectedEffect fx("2-2", 4);
        std::vector<float> in0 = Ramp(6, 1.0f), out0(6, 9.0f);
        // A null entry reads as silence on input, and what processing writes to a null output
        // entry (5.0 here) reaches no host buffer.
        float* ins[] = {in0.data(), nullptr};
        float* outs[] = {out0.data(), nullptr};
        std::vector<double> seen1;
        fx.process = [&](double** in, double** out, int frames) {
            for (int k = 0; k < frames; ++k) {
                seen1.push_back(in[1][k]);
                out[0][k] = in[0][k];
                out[1][k] = 5.0; // goes nowhere
            }
        };
        fx.ProcessHostFloat(ins, outs, 6, false);
        EXPECT_EQ(out0, Ramp(6, 1.0f));
        EXPECT_EQ(seen1, std::vector<double>(6, 0.0));
    }
    // Double: the same.
    {
        ConnectedEffect fx("2-2", 4);
        std::vector<double> in0 = {1, 2, 3, 4, 5, 6}, out0(6, 9.0);
        double* ins[] = {in0.data(), nullptr};
        double* outs[] = {out0.data(), nullptr};
        std::vector<double> seen1;
        fx.process = [&](double** in, double** out, int frames) {
            for (int k = 0; k < frames; ++k) {
                seen1.push_back(in[1][k]);
                out[0][k] = in[0][k];
                out[1][k] = 5.0;
            }
        };
        fx.ProcessHostDouble(ins, outs, 6);
        EXPECT_EQ(out0, in0);
        EXPECT_EQ(seen1, std::vector<double>(6, 0.0));
    }
    // No arrays at all: silence in, output discarded.
    {
        ConnectedEffect fx("2-2", 4);
        fx.ProcessHostFloat(nullptr, nullptr, 6, false);
        fx.ProcessHostDouble(nullptr, nullptr, 6);
        // 6 frames with block size 4 make two slices per call, so the two calls give four
        // ProcessAudio calls even with no arrays.
        EXPECT_EQ(fx.processCalls.size(), 4u);
    }
}

TEST(HostProcessing, WithoutBlockSizeTheOutputIsSilence)
{
    ConnectedEffect fx("2-2", 0);
    std::vector<float> in(5, 1.0f), out0(5, 3.0f), out1(5, 3.0f);
    float* ins[] = {in.data(), in.data()};
    float* outs[] = {out0.data(), out1.data()};

    // With no block size, ProcessAudio never runs: replacing writes zeros to every output buffer,
    // and accumulating adds nothing.
    fx.ProcessHostFloat(ins, outs, 5, true); // adding silence changes nothing
    EXPECT_EQ(out0, std::vector<float>(5, 3.0f));
    fx.ProcessHostFloat(ins, outs, 5, false);
    EXPECT_EQ(out0, std::vector<float>(5, 0.0f));
    EXPECT_EQ(out1, std::vector<float>(5, 0.0f));

    std::vector<double> din(5, 1.0), dout(5, 3.0);
    double* dins[] = {din.data(), din.data()};
    // A null output entry is skipped while the first buffer is zeroed.
    double* douts[] = {dout.data(), nullptr};
    fx.ProcessHostDouble(dins, douts, 5);
    EXPECT_EQ(dout, std::vector<double>(5, 0.0));
    EXPECT_TRUE(fx.processCalls.empty());
}

TEST(HostProcessing, EmptyOrNegativeBlocksDoNothing)
{
    ConnectedEffect fx("2-2", 4);
    std::vector<float> out(4, 3.0f);
    float* outs[] = {out.data(), out.data()};
    std::vector<double> dout(4, 3.0);
    double* douts[] = {dout.data(), dout.data()};
    // Zero, negative and INT32_MIN frame counts neither call processing nor write to any buffer.
    for (int frames : {0, -1, INT32_MIN}) {
        fx.ProcessHostFloat(outs, outs, frames, false);
        fx.ProcessHostDouble(douts, douts, frames);
    }
    EXPECT_TRUE(fx.processCalls.empty());
    EXPECT_EQ(out, std::vector<float>(4, 3.0f));
    EXPECT_EQ(dout, std::vector<double>(4, 3.0));
}

TEST(HostProcessing, UnconnectedChannelsTakeNoHostBuffer)
{
    // The host announced one input and one output: the second channels are
    // unconnected and the host passes only one buffer each way.
    ConnectedEffect fx("1-1 2-2", 4);
    fx.SetInputConnections(1, 1, false);
    fx.SetOutputConnections(1, 1, false);
    // The host arrays hold one pointer each, so only the connected first channels may take an
    // entry from them.
    std::vector<float> in = Ramp(10, 1.0f), out(10, 0.0f);
    float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    // 10 frames with block size 4 run as three slices, and copy-through passes input 0 to output 0
    // unchanged.
    fx.ProcessHostFloat(ins, outs, 10, false); // in slices, too
    EXPECT_EQ(out, Ramp(10, 1.0f));

    std::vector<double> din(10, 0.5), dout(10, 0.0);
    double* dins[] = {din.data()};
    double* douts[] = {dout.data()};
    fx.ProcessHostDouble(dins, douts, 10);
    EXPECT_EQ(dout, din);

    // Without a block size the one host buffer is silenced, and only that one.
    ConnectedEffect idle("1-1 2-2", 0);
    idle.SetOutputConnections(1, 1, false);
    // With no block size and output 1 unconnected, only outs[0], the single host buffer, is
    // zeroed.
    idle.ProcessHostFloat(ins, outs, 10, false);
    EXPECT_EQ(out, std::vector<float>(10, 0.0f));
    idle.ProcessHostDouble(dins, douts, 10);
    EXPECT_EQ(dout, std::vector<double>(10, 0.0));
}
