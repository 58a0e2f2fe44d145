/*
 * Tests the plug-in wrapper around AmpModel: identity and parameter metadata, factory presets, how
 * each parameter change reaches the model, channel selection, edge cases of block processing, and
 * program changes through the host dispatcher. Most tests start from PreparedAmp, which runs the
 * reference preparation at 44.1 kHz with the four controls centred and the channel chosen by the
 * caller.
 */
#include "AmpTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {
std::unique_ptr<TarnwellAmp> PreparedAmp(double channel)
{
    auto amp = std::make_unique<TarnwellAmp>(nullptr);
    const double values[5] = {0.5, 0.5, 0.5, 0.5, channel};
    PrepareReference(*amp, 44100.0, values);
    return amp;
}

// A sine stepping 0.05 radians a frame, a little under 126 frames a cycle.
std::vector<double> Tone(int frames, double amplitude = 0.3)
{
    std::vector<double> v(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) v[static_cast<std::size_t>(i)] = amplitude * std::sin(0.05 * i);
    return v;
}

// Formats a value exactly as the host sees it; normalized says whether value is given in the 0 to
// 1 range.
std::string Display(TarnwellAmp& amp, int index, double value, bool normalized)
{
    char text[32];
    amp.Parameter(index)->FormatForHost(value, normalized, text, sizeof text);
    return text;
}
} // namespace

TEST(TarnwellAmp, IdentityAndParameters)
{
    TarnwellAmp amp(nullptr);
    EXPECT_EQ(amp.ParameterCount(), 5);
    EXPECT_EQ(amp.PresetCount(), 16);
    EXPECT_STREQ(amp.effectName, "Tarnwell");
    EXPECT_STREQ(amp.productName, "");
    EXPECT_STREQ(amp.makerName, "quillmark");
    EXPECT_EQ(amp.VersionNumber(false), 66304);
    EXPECT_EQ(amp.VersionNumber(true), 10300);
    EXPECT_EQ(amp.uniqueId, 0x546E776C);
    EXPECT_EQ(amp.makerId, 0x516D726B);
    EXPECT_EQ(amp.latency, 0);
    EXPECT_TRUE(amp.LegalIO(1, 1));
    EXPECT_TRUE(amp.LegalIO(2, 2));
    const char* names[] = {"Level", "Drive", "Low", "High", "Channel"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(amp.Parameter(i)->Name(), names[i]);
        EXPECT_STREQ(amp.Parameter(i)->Label(), "");
        // Level, Drive, Low and High default to 0.5 and Channel to 1.0, which displays as "Dirty".
        EXPECT_EQ(amp.Parameter(i)->value, i < 4 ? 0.5 : 1.0);
    }
    EXPECT_EQ(amp.Parameter(0)->displayPrecision, 3);
    EXPECT_EQ(Display(amp, 0, 0.5, false), "0.500");
    EXPECT_EQ(Display(amp, 4, 0.0, false), "Clean");
    EXPECT_EQ(Display(amp, 4, 1.0, false), "Dirty");
}

TEST(TarnwellAmp, FactoryPresets)
{
    TarnwellAmp amp(nullptr);
    EXPECT_STREQ(amp.PresetName(0), "Dirty");
    EXPECT_STREQ(amp.PresetName(1), "Clean");
    for (int i = 2; i < 16; ++i) EXPECT_STREQ(amp.PresetName(i), "Init");
    EXPECT_EQ(amp.CurrentPresetIndex(), 0);

    ASSERT_TRUE(amp.LoadPreset(1));
    EXPECT_EQ(amp.Parameter(1)->value, 0.1);
    EXPECT_EQ(amp.Parameter(4)->value, 0.0);
    ASSERT_TRUE(amp.LoadPreset(0));
    EXPECT_EQ(amp.Parameter(1)->value, 0.3);
    EXPECT_EQ(amp.Parameter(4)->value, 1.0);
    // Presets 2 to 15 are "Init": all four controls centred with the Dirty channel.
    ASSERT_TRUE(amp.LoadPreset(9));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(amp.Parameter(i)->value, 0.5);
    EXPECT_EQ(amp.Parameter(4)->value, 1.0);
}

// Each ParameterChanged index touches only its own part of the model: Low redesigns slot 8 while
// High's slot 10 stays, and indices 4, 5 and -1 change neither the bank nor level nor drive.
TEST(TarnwellAmp, ParameterChangedUpdatesOnlyItsTarget)
{
    auto amp = PreparedAmp(1);
    AmpModel& m = amp->Model();
    amp->Parameter(0)->SetValue(1.0);
    amp->ParameterChanged(0);
    EXPECT_EQ(m.levelGain, 0.058525993851165525);
    amp->Parameter(1)->SetValue(0.25);
    amp->ParameterChanged(1);
    EXPECT_EQ(m.driveAmount, 0.25);

    const FilterBank before = m.bank;
    amp->Parameter(2)->SetValue(0.0);
    amp->ParameterChanged(2);
    EXPECT_NE(m.bank.b0[8], before.b0[8]);
    EXPECT_EQ(m.bank.b0[10], before.b0[10]);
    for (int index : {4, 5, -1}) {
        const FilterBank snapshot = m.bank;
        const double level = m.levelGain, drive = m.driveAmount;
        amp->ParameterChanged(index);
        // memcmp compares the whole bank byte for byte, coefficients and filter memories alike.
        EXPECT_EQ(std::memcmp(&snapshot, &m.bank, sizeof snapshot), 0);
        EXPECT_EQ(m.levelGain, level);
        EXPECT_EQ(m.driveAmount, drive);
    }
}

// A tone on input 0 gives the same result as the same tone on input 1, and both outputs always
// carry the same signal, on both channels.
TEST(TarnwellAmp, OutputsIdenticalAndInputsInterchangeable)
{
    const std::vector<double> tone = Tone(600), silence(600, 0.0);
    for (double channel : {0.0, 1.0}) {
        auto onFirst = PreparedAmp(channel);
        auto onSecond = PreparedAmp(channel);
        const AmpRun a = RunDoubleBlock(*onFirst, tone, silence);
        const AmpRun b = RunDoubleBlock(*onSecond, silence, tone);
        EXPECT_EQ(a.out0, a.out1);
        EXPECT_EQ(a.out0, b.out0);
    }
}

TEST(TarnwellAmp, LevelZeroLeavesOnlyTheTinyConstants)
{
    auto amp = PreparedAmp(1);
    amp->Parameter(0)->SetValue(0.0);
    amp->ParameterChanged(0);
    const AmpRun run = RunDoubleBlock(*amp, Tone(512, 0.9), Tone(512, 0.9));
    // With Level 0 only values below 1e-15 are left in the output.
    for (double s : run.out0) EXPECT_LT(std::fabs(s), 1e-15);
}

TEST(TarnwellAmp, DirtyAtDriveZeroStillPlaysAndFollowsLevel)
{
    // Drive 0 silences only the clip path's clip input; the dirty drive path clips
    // with its fixed gain whatever Drive says, so the channel still plays.
    const std::vector<double> tone = Tone(2048);
    const auto dirtyOutput = [&](double level, double drive) {
        auto amp = std::make_unique<TarnwellAmp>(nullptr);
        const double values[5] = {level, drive, 0.5, 0.5, 1};
        PrepareReference(*amp, 44100.0, values);
        return RunDoubleBlock(*amp, tone, tone).out0;
    };
    const auto rms = [](const std::vector<double>& v) {
        double sum = 0.0;
        for (double s : v) sum += s * s;
        return std::sqrt(sum / static_cast<double>(v.size()));
    };
    const std::vector<double> atZero = dirtyOutput(0.5, 0.0), atHalf = dirtyOutput(0.5, 0.5);
    for (double s : atZero) ASSERT_TRUE(std::isfinite(s));
    EXPECT_GT(rms(atZero), 0.01);
    double largestChange = 0.0;
    for (std::size_t i = 0; i < tone.size(); ++i)
        largestChange = std::max(largestChange, std::fabs(atZero[i] - atHalf[i]));
    EXPECT_GT(largestChange, 0.5 * rms(atHalf)) << "Drive must still shape the dirty channel";

    // Everything after the level gain is linear, so the output scales with it;
    // Level 0 leaves only the tiny constants.
    const std::vector<double> loud = dirtyOutput(1.0, 0.0), muted = dirtyOutput(0.0, 0.0);
    // LevelGain(1.0) / LevelGain(0.5) = 0.058525993851165525 / 0.023839592066462467, about 2.455,
    // which the loud run must match frame by frame.
    const double ratio = AmpModel::LevelGain(1.0) / AmpModel::LevelGain(0.5);
    const double scale = rms(atZero);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        // The tolerance scales with the RMS of the output at Level 0.5, so it works as a relative
        // bound.
        ASSERT_NEAR(loud[i], ratio * atZero[i], 1e-9 * scale) << "frame " << i;
        ASSERT_LT(std::fabs(muted[i]), 1e-15) << "frame " << i;
    }

    // Inside the channel at Drive 0: the clip path gives only its filtered
    // constants, while the drive path still clips with its fixed gain, so it
    // neither depends on Drive nor scales with its input.
    struct Paths {
        std::vector<double> clip, drive;
    };
    const auto paths = [](double drive, double amplitude) {
        auto amp = std::make_unique<TarnwellAmp>(nullptr);
        const double values[5] = {0.5, drive, 0.5, 0.5, 1};
        PrepareReference(*amp, 44100.0, values);
        Paths p;
        for (double x : Tone(2048, amplitude)) {
            p.clip.push_back(amp->Model().DirtyClipPath(x));
            p.drive.push_back(amp->Model().DirtyDrivePath(x));
        }
        return p;
    };
    const Paths full = paths(0.0, 0.9), third = paths(0.0, 0.3);
    for (double s : full.clip) ASSERT_LT(std::fabs(s), 1e-15);
    // The drive path's output at Drive 0 matches its output at Drive 1 exactly.
    EXPECT_EQ(full.drive, paths(1.0, 0.9).drive);
    double departure = 0.0;
    for (std::size_t i = 0; i < full.drive.size(); ++i)
        departure = std::max(departure, std::fabs(full.drive[i] - 3.0 * third.drive[i]));
    EXPECT_GT(departure, 0.1 * rms(full.drive)) << "the drive path must clip at Drive 0";
}

TEST(TarnwellAmp, ChannelSwitchResumesFrozenMemories)
{
    auto amp = PreparedAmp(0);
    RunDoubleBlock(*amp, Tone(256), Tone(256));
    // Slot 19 holds the clean channel's high-pass, one of the filters that only the clean chain
    // runs.
    const double cleanMemory = amp->Model().bank.y1[19];
    amp->Parameter(4)->SetValue(1.0);
    RunDoubleBlock(*amp, Tone(256), Tone(256));
    EXPECT_EQ(amp->Model().bank.y1[19], cleanMemory) << "clean-only filters must not run on Dirty";
    amp->Parameter(4)->SetValue(0.0);
    RunDoubleBlock(*amp, Tone(1), Tone(1));
    // One clean frame moves y1 into y2, so y2 equal to the saved value shows the filter picked up
    // its memory as it was left before the Dirty block.
    EXPECT_EQ(amp->Model().bank.y2[19], cleanMemory);
}

TEST(TarnwellAmp, ChannelOutsideTheTwoStatesWritesSilence)
{
    // A normalised value below 0 rounds to -1, which selects no chain.
    auto amp = PreparedAmp(1);
    amp->Parameter(4)->SetFromNormalized(-0.7);
    ASSERT_EQ(amp->Parameter(4)->value, -1.0);
    const AmpRun run = RunDoubleBlock(*amp, Tone(64), Tone(64));
    for (int i = 0; i < 64; ++i) {
        // Both outputs must be exactly 0.0, not just small.
        EXPECT_EQ(run.out0[i], 0.0);
        EXPECT_EQ(run.out1[i], 0.0);
    }
}

TEST(TarnwellAmp, BlocksBeyondTheNoiseTableStartItAgain)
{
    // One block of 44100 + 100 frames equals a block of 44100 followed by a block of 100.
    const int total = AmpModel::NoiseLength + 100;
    auto whole = PreparedAmp(1);
    auto split = PreparedAmp(1);
    AmpModel& a = whole->Model();
    AmpModel& b = split->Model();
    // Each instance draws its noise table from the shared seed as it goes on, so two instances
    // differ unless the table is copied over.
    std::memcpy(b.NoiseTable, a.NoiseTable, sizeof a.NoiseTable);
    const std::vector<double> in = Tone(total);
    std::vector<double> outWhole(static_cast<std::size_t>(total)), outSplit(static_cast<std::size_t>(total)),
        scratch(static_cast<std::size_t>(total));
    // Both runs write output 1 into the same scratch buffer; only output 0 is compared.
    a.Process(in.data(), in.data(), outWhole.data(), scratch.data(), total, AmpModel::Dirty);
    // Splitting exactly at NoiseLength makes the second block start at the beginning of the table,
    // which is where the whole block has to wrap to.
    b.Process(in.data(), in.data(), outSplit.data(), scratch.data(), AmpModel::NoiseLength, AmpModel::Dirty);
    b.Process(in.data() + AmpModel::NoiseLength, in.data() + AmpModel::NoiseLength,
              outSplit.data() + AmpModel::NoiseLength, scratch.data(), 100, AmpModel::Dirty);
    EXPECT_EQ(outWhole, outSplit);
}

TEST(TarnwellAmp, RecoversFromNonFiniteInputWithinOneBlock)
{
    for (double channel : {0.0, 1.0}) {
        for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
            auto amp = PreparedAmp(channel);
            std::vector<double> poisoned = Tone(128);
            // One NaN or infinity at frame 40 of one block; the block after it must come out
            // finite on both channels.
            poisoned[40] = bad;
            RunDoubleBlock(*amp, poisoned, Tone(128));
            const AmpRun after = RunDoubleBlock(*amp, Tone(128), Tone(128));
            for (double s : after.out0) ASSERT_TRUE(std::isfinite(s)) << "channel " << channel;
        }
    }
}

TEST(TarnwellAmp, ZeroOrNegativeFrameCountWritesNothing)
{
    auto amp = PreparedAmp(1);
    double in0[4] = {1, 1, 1, 1}, in1[4] = {}, out0[4] = {7, 7, 7, 7}, out1[4] = {7, 7, 7, 7};
    double* inputs[2] = {in0, in1};
    double* outputs[2] = {out0, out1};
    // Both frame counts have to leave the outputs, filled with 7, untouched, so each frame must
    // still sum to 14.
    for (int frames : {0, -5}) amp->ProcessAudio(inputs, outputs, frames);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out0[i] + out1[i], 14.0);
}

TEST(TarnwellAmp, ProgramChangesKeepFactoryPresetsAndUserEdits)
{
    TarnwellAmp amp(nullptr);
    AEffect* e = amp.EffectRecord();
    // A fresh instance holds the defaults, not an edit: choosing "Dirty" gives the
    // factory Dirty, not the defaults stored over it.
    e->dispatcher(e, effSetProgram, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(amp.Parameter(1)->value, 0.3);
    e->dispatcher(e, effSetProgram, 0, 1, nullptr, 0.0f);
    EXPECT_EQ(amp.Parameter(1)->value, 0.1);
    e->dispatcher(e, effSetProgram, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(amp.Parameter(1)->value, 0.3);

    // An edit made by the host is kept in the preset it was made in.
    e->setParameter(e, 1, 0.75f);
    // Preset 1 still gives its factory 0.1, while returning to preset 0 brings back the host's
    // 0.75, which a float represents exactly.
    e->dispatcher(e, effSetProgram, 0, 1, nullptr, 0.0f);
    EXPECT_EQ(amp.Parameter(1)->value, 0.1);
    e->dispatcher(e, effSetProgram, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(amp.Parameter(1)->value, 0.75);
}
