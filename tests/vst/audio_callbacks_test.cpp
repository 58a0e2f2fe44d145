// The record's audio and parameter callbacks: the three process entries agree,
// odd host buffers (in place, shared, null, long, empty) are handled, and the
// parameter callbacks keep to their range.
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Frames per block for most tests; consecutive blocks pass block * kFrames as TestSignal's third
// argument, so each block picks up the signal where the last one ended.
constexpr int kFrames = 512;

// Two instances prepared identically produce identical samples.
struct Pair {
    // tested takes the path under test (another entry, aliased or null buffers, a setting) and
    // reference takes the plain path. Both get Drive 0.7 and the same Channel, so any difference
    // in output comes from the path and not from the settings.
    PluginInstance tested, reference;
    explicit Pair(int blockSize = kFrames, float channel = 1.0f)
    {
        for (PluginInstance* p : {&tested, &reference}) {
            p->PrepareAudio(blockSize);
            p->Set(TarnwellAmp::Drive, 0.7f);
            p->Set(TarnwellAmp::Channel, channel);
        }
    }
};

// Parameterised on the value given to the Channel parameter of both instances.
class FloatAndDouble : public ::testing::TestWithParam<float> {};

// Same input, same state: the float entry gives the double entry's samples
// rounded to float, block after block, on both amplifier channels.
TEST_P(FloatAndDouble, ReplacingEqualsDoubleNarrowed)
{
    Pair pair(kFrames, GetParam());
    for (int block = 0; block < 3; ++block) {
        const std::vector<float> in0 = TestSignal(kFrames, 0, block * kFrames);
        const std::vector<float> in1 = TestSignal(kFrames, 1, block * kFrames);
        const BlockOutput f = RunBlock(pair.tested.effect, AudioEntry::Replacing, in0, in1, kFrames);
        const BlockOutput d = RunBlock(pair.reference.effect, AudioEntry::Double, in0, in1, kFrames);
        for (int ch = 0; ch < 2; ++ch) {
            std::vector<double> narrowed;
            // Narrowing to float and widening back gives exactly what a float buffer would hold,
            // so the comparison can be exact rather than within a tolerance.
            for (double x : d.ch[ch]) narrowed.push_back(static_cast<float>(x));
            EXPECT_EQ(FirstDifference(f.ch[ch], narrowed), -1) << "block " << block << " output " << ch;
        }
        EXPECT_EQ(FirstDifference(d.ch[0], d.ch[1]), -1) << "both outputs carry the same signal";
        // Without this, an amplifier that output silence on every entry would pass the equality
        // checks above.
        EXPECT_FALSE(AllEqualTo(d.ch[0], 0.0)) << "the amplifier produced sound";
    }
}

// 0.0 and 1.0 are the Channel values the dispatcher displays as Clean and Dirty, so both amplifier
// channels are covered.
INSTANTIATE_TEST_SUITE_P(Channels, FloatAndDouble, ::testing::Values(0.0f, 1.0f));

TEST(AudioCallbacks, AccumulatingAddsToWhatTheHostHolds)
{
    // The tested instance adds into output buffers preloaded with 0.25 while the reference
    // replaces. Both run the same blocks, so their states stay in step and every summed sample
    // must be 0.25 plus the plain one.
    Pair pair;
    for (int block = 0; block < 2; ++block) {
        const std::vector<float> in0 = TestSignal(kFrames, 0, block * kFrames);
        const std::vector<float> in1 = TestSignal(kFrames, 1, block * kFrames);
        const BlockOutput sum = RunBlock(pair.tested.effect, AudioEntry::Accumulating, in0, in1, kFrames, NullNone,
                                         0.25f);
        const BlockOutput plain = RunBlock(pair.reference.effect, AudioEntry::Replacing, in0, in1, kFrames);
        for (int ch = 0; ch < 2; ++ch) {
            std::vector<double> expected;
            // The sum is formed in float, as the plug-in adds into float buffers: a plain sample
            // of 0.5 gives 0.75, stored widened to double for the comparison.
            for (double x : plain.ch[ch]) expected.push_back(0.25f + static_cast<float>(x));
            EXPECT_EQ(FirstDifference(sum.ch[ch], expected), -1) << "block " << block << " output " << ch;
        }
    }
}

// How the host's pointers alias: outputs reuse the inputs in order, reuse them crossed, or both
// outputs point at one extra buffer.
enum class Layout { InPlace, Swapped, SharedOutput };

template <typename T>
std::vector<double> RunWithLayout(AEffect* e, Layout layout, const std::vector<float>& s0,
                                  const std::vector<float>& s1)
{
    // shared starts at 9, so an output the plug-in failed to write would stay visibly different
    // from the reference.
    std::vector<T> a(s0.begin(), s0.end()), b(s1.begin(), s1.end()), shared(s0.size(), T(9));
    T* inputs[2] = {a.data(), b.data()};
    T* outputs[2];
    switch (layout) {
    case Layout::InPlace: outputs[0] = a.data(), outputs[1] = b.data(); break;
    // Crossed aliasing makes output 0 the buffer of input 1, so writing output 0 before input 1
    // has been read would change what is heard.
    case Layout::Swapped: outputs[0] = b.data(), outputs[1] = a.data(); break;
    default: outputs[0] = outputs[1] = shared.data(); break;
    }
    // The sample type picks the entry: T=double goes to processDoubleReplacing and T=float to
    // processReplacing.
    if constexpr (sizeof(T) == sizeof(double))
        e->processDoubleReplacing(e, inputs, outputs, static_cast<VstInt32>(s0.size()));
    else
        e->processReplacing(e, inputs, outputs, static_cast<VstInt32>(s0.size()));
    // Both outputs hold the same signal; return output 0 and check output 1 too.
    const T* out0 = outputs[0];
    const T* out1 = outputs[1];
    std::vector<double> result(out0, out0 + s0.size());
    // With a shared buffer out0 and out1 are the same pointer, so this check only discriminates
    // for the in-place and crossed layouts.
    EXPECT_EQ(FirstDifference(result, std::vector<double>(out1, out1 + s0.size())), -1);
    return result;
}

// Hosts may hand the same buffers for input and output, or one buffer for both
// outputs; the result must be the one separate buffers give.
TEST(AudioCallbacks, OverlappingHostBuffersGiveTheSameOutput)
{
    // A fresh Pair per layout and entry keeps the runs independent. Two blocks per run check that
    // state carried across an aliased block still matches the reference.
    for (Layout layout : {Layout::InPlace, Layout::Swapped, Layout::SharedOutput}) {
        for (AudioEntry entry : {AudioEntry::Replacing, AudioEntry::Double}) {
            SCOPED_TRACE(std::string(EntryName(entry)) + " layout " + std::to_string(static_cast<int>(layout)));
            Pair pair;
            for (int block = 0; block < 2; ++block) {
                const std::vector<float> in0 = TestSignal(kFrames, 0, block * kFrames);
                const std::vector<float> in1 = TestSignal(kFrames, 1, block * kFrames);
                const std::vector<double> got =
                    entry == AudioEntry::Double ? RunWithLayout<double>(pair.tested.effect, layout, in0, in1)
                                                : RunWithLayout<float>(pair.tested.effect, layout, in0, in1);
                const BlockOutput want = RunBlock(pair.reference.effect, entry, in0, in1, kFrames);
                // Only output 0 is compared, because RunWithLayout has already required output 1
                // to equal it.
                EXPECT_EQ(FirstDifference(got, want.ch[0]), -1) << "block " << block;
            }
        }
    }
}

// name labels the instantiated test; nulls is a bit set of the Null* flags telling RunBlock which
// pointers to pass as null.
struct NullCase {
    const char* name;
    unsigned nulls;
};

class NullBuffers : public ::testing::TestWithParam<NullCase> {};

// A null input is silence, a null output is discarded; the amplifier's state runs
// on exactly as with real buffers, so the next block matches too.
TEST_P(NullBuffers, ActLikeSilenceOrDiscardedOutput)
{
    const unsigned nulls = GetParam().nulls;
    const std::vector<float> quiet(kFrames, 0.0f);
    for (AudioEntry entry : {AudioEntry::Replacing, AudioEntry::Accumulating, AudioEntry::Double}) {
        SCOPED_TRACE(EntryName(entry));
        Pair pair;
        const std::vector<float> in0 = TestSignal(kFrames, 0), in1 = TestSignal(kFrames, 1);
        // A null inputs array silences both inputs and a null single input only its own. The
        // reference is given explicit zero buffers in those places.
        const bool silent0 = nulls & (NullInputsArray | NullInput0);
        const bool silent1 = nulls & (NullInputsArray | NullInput1);
        const BlockOutput got = RunBlock(pair.tested.effect, entry, in0, in1, kFrames, nulls);
        const BlockOutput want =
            RunBlock(pair.reference.effect, entry, silent0 ? quiet : in0, silent1 ? quiet : in1, kFrames);
        // Likewise a null outputs array drops both outputs, and a null single output only its own.
        const bool dropped[2] = {(nulls & (NullOutputsArray | NullOutput0)) != 0,
                                 (nulls & (NullOutputsArray | NullOutput1)) != 0};
        for (int ch = 0; ch < 2; ++ch) {
            // A dropped output must still read 0.25 in every sample, showing the plug-in wrote
            // nothing there. A kept one must match the reference that was fed silence.
            if (dropped[ch]) EXPECT_TRUE(AllEqualTo(got.ch[ch], 0.25)) << "output " << ch << " left alone";
            else EXPECT_EQ(FirstDifference(got.ch[ch], want.ch[ch]), -1) << "output " << ch;
        }

        // The follow-up block uses real buffers on both instances and continues the signal at
        // frame kFrames. Matching output shows the null block advanced the amplifier's state as a
        // real block would.
        const std::vector<float> next0 = TestSignal(kFrames, 0, kFrames), next1 = TestSignal(kFrames, 1, kFrames);
        const BlockOutput gotNext = RunBlock(pair.tested.effect, entry, next0, next1, kFrames);
        const BlockOutput wantNext = RunBlock(pair.reference.effect, entry, next0, next1, kFrames);
        EXPECT_EQ(FirstDifference(gotNext.ch[0], wantNext.ch[0]), -1) << "next block";
    }
}

// The last case nulls both arrays at once; each test's name comes from NullCase::name.
INSTANTIATE_TEST_SUITE_P(
    Pointers, NullBuffers,
    ::testing::Values(NullCase{"inputsArray", NullInputsArray}, NullCase{"input0", NullInput0},
                      NullCase{"input1", NullInput1}, NullCase{"bothInputs", NullInput0 | NullInput1},
                      NullCase{"outputsArray", NullOutputsArray}, NullCase{"output0", NullOutput0},
                      NullCase{"output1", NullOutput1}, NullCase{"everything", NullInputsArray | NullOutputsArray}),
    [](const ::testing::TestParamInfo<NullCase>& info) { return std::string(info.param.name); });

// A host that sends more frames than it announced gets the same samples as if it
// had sent blocks of the announced size one after another.
TEST(AudioCallbacks, LongBlockEqualsSlicesOfTheBlockSize)
{
    // 3000 is not a multiple of 512. The reference gets five blocks of 512 and a last one of 440
    // starting at 2560. The tested instance, prepared for 512, gets all 3000 frames in one call.
    constexpr int kLong = 3000, kBlock = 512;
    const std::vector<float> in0 = TestSignal(kLong, 0), in1 = TestSignal(kLong, 1);
    for (AudioEntry entry : {AudioEntry::Replacing, AudioEntry::Accumulating, AudioEntry::Double}) {
        SCOPED_TRACE(EntryName(entry));
        Pair pair(kBlock);
        const BlockOutput whole = RunBlock(pair.tested.effect, entry, in0, in1, kLong);
        for (int start = 0; start < kLong; start += kBlock) {
            const int n = std::min(kBlock, kLong - start);
            const std::vector<float> a(in0.begin() + start, in0.begin() + start + n);
            const std::vector<float> b(in1.begin() + start, in1.begin() + start + n);
            // The reference runs the slices in order, so at each slice its state equals the tested
            // instance's state at the same frame.
            const BlockOutput part = RunBlock(pair.reference.effect, entry, a, b, n);
            for (int ch = 0; ch < 2; ++ch) {
                const std::vector<double> slice(whole.ch[ch].begin() + start, whole.ch[ch].begin() + start + n);
                EXPECT_EQ(FirstDifference(slice, part.ch[ch]), -1) << "slice at " << start << " output " << ch;
            }
        }
    }
}

TEST(AudioCallbacks, EmptyAndNegativeBlocksDoNothing)
{
    const std::vector<float> in0 = TestSignal(kFrames, 0), in1 = TestSignal(kFrames, 1);
    for (AudioEntry entry : {AudioEntry::Replacing, AudioEntry::Accumulating, AudioEntry::Double}) {
        SCOPED_TRACE(EntryName(entry));
        Pair pair;
        // Zero and negative counts down to the smallest VstInt32 must each leave every buffer and
        // the amplifier's state as they were.
        for (VstInt32 frames : {0, -1, -512, std::numeric_limits<VstInt32>::min()}) {
            // Buffers of a real block, so a write would land and be seen.
            std::vector<float> a = in0, b = in1, o0(kFrames, 7.0f), o1(kFrames, 7.0f);
            std::vector<double> da(in0.begin(), in0.end()), db(in1.begin(), in1.end()), do0(kFrames, 7.0),
                do1(kFrames, 7.0);
            float* fin[2] = {a.data(), b.data()};
            float* fout[2] = {o0.data(), o1.data()};
            double* din[2] = {da.data(), db.data()};
            double* dout[2] = {do0.data(), do1.data()};
            AEffect* e = pair.tested.effect;
            if (entry == AudioEntry::Double) e->processDoubleReplacing(e, din, dout, frames);
            else if (entry == AudioEntry::Replacing) e->processReplacing(e, fin, fout, frames);
            else e->process(e, fin, fout, frames);
            // All four output buffers are checked whatever the entry; the pair of the other width
            // is never passed and keeps 7 trivially.
            for (int k = 0; k < kFrames; ++k) {
                ASSERT_EQ(o0[k], 7.0f);
                ASSERT_EQ(o1[k], 7.0f);
                ASSERT_EQ(do0[k], 7.0);
                ASSERT_EQ(do1[k], 7.0);
            }
        }
        // Nothing advanced: the next real block is the reference's first.
        const BlockOutput got = RunBlock(pair.tested.effect, entry, in0, in1, kFrames);
        const BlockOutput want = RunBlock(pair.reference.effect, entry, in0, in1, kFrames);
        EXPECT_EQ(FirstDifference(got.ch[0], want.ch[0]), -1);
    }
}

// ---- Parameter callbacks ----

TEST(ParameterCallbacks, OutOfRangeIndexChangesNothingAndReadsZero)
{
    PluginInstance plugin;
    std::vector<float> before;
    for (int i = 0; i < 5; ++i) before.push_back(plugin.Get(i));
    // Indices 0 to 4 are the five parameters. 5 is the first index past them, and the VstInt32
    // extremes are included as well.
    for (VstInt32 index : {-1, 5, 1000, std::numeric_limits<VstInt32>::min(), std::numeric_limits<VstInt32>::max()}) {
        plugin.Set(index, 0.123f);
        EXPECT_EQ(plugin.Get(index), 0.0f) << "index " << index;
    }
    // Every out-of-range set must have left all five real parameters at their earlier values.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(plugin.Get(i), before[static_cast<std::size_t>(i)]) << "parameter " << i;
}

TEST(ParameterCallbacks, SetValueReadsBack)
{
    PluginInstance plugin;
    // set is the normalised value sent, read is what getParameter returns, and value is the
    // amplifier's stored double.
    const struct {
        int index;
        float set;
        float read;
        double value;
    } cases[] = {
        {TarnwellAmp::Level, 0.3f, 0.3f, 0.3f},      {TarnwellAmp::Drive, 1.0f, 1.0f, 1.0},
        {TarnwellAmp::Low, 0.0f, 0.0f, 0.0},         {TarnwellAmp::High, 1.5f, 1.0f, 1.0},
        {TarnwellAmp::Channel, 0.49f, 0.0f, 0.0},    {TarnwellAmp::Channel, 0.5f, 1.0f, 1.0},
    };
    // High set to 1.5 reads back clamped to 1.0. The channel snaps to 0 below 0.5 and to 1 from
    // 0.5 on. The double column holds 0.3f, so Level's stored value must be that float exactly
    // widened.
    for (const auto& c : cases) {
        plugin.Set(c.index, c.set);
        EXPECT_EQ(plugin.Get(c.index), c.read) << "parameter " << c.index << " set " << c.set;
        EXPECT_EQ(plugin.Amp().Parameter(c.index)->value, c.value) << "parameter " << c.index << " set " << c.set;
    }
}

// A glitching host must not poison a parameter with a non-number.
TEST(ParameterCallbacks, NonFiniteValueKeepsTheLastOne)
{
    PluginInstance plugin;
    for (int i = 0; i < 5; ++i) {
        // A known value of 0.75 is set first, so the value that must survive the bad writes is
        // known.
        plugin.Set(i, 0.75f);
        const float before = plugin.Get(i);
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()}) {
            plugin.Set(i, bad);
            EXPECT_EQ(plugin.Get(i), before) << "parameter " << i;
            // The amplifier's stored double is checked too, not only what getParameter reports.
            EXPECT_FALSE(std::isnan(plugin.Amp().Parameter(i)->value));
        }
    }
}

// An automated knob takes effect in the very next block.
TEST(ParameterCallbacks, AutomationReachesTheAudio)
{
    Pair pair;
    const std::vector<float> in0 = TestSignal(kFrames, 0), in1 = TestSignal(kFrames, 1);
    // Level goes to 0.1 on the tested instance only, right before the first block, while the
    // reference keeps its default.
    pair.tested.Set(TarnwellAmp::Level, 0.1f);
    const BlockOutput quieter = RunBlock(pair.tested.effect, AudioEntry::Double, in0, in1, kFrames);
    const BlockOutput normal = RunBlock(pair.reference.effect, AudioEntry::Double, in0, in1, kFrames);
    // Energy is the sum of squares over output 0. Lower energy at the lower level shows the change
    // reached the very first block processed after it.
    double energyQuiet = 0.0, energyNormal = 0.0;
    for (int k = 0; k < kFrames; ++k) {
        energyQuiet += quieter.ch[0][static_cast<std::size_t>(k)] * quieter.ch[0][static_cast<std::size_t>(k)];
        energyNormal += normal.ch[0][static_cast<std::size_t>(k)] * normal.ch[0][static_cast<std::size_t>(k)];
    }
    EXPECT_LT(energyQuiet, energyNormal);
}

} // namespace
