// tarnwell-render --oversample: less aliasing, the same amplifier, the input's
// length and rate.
#include "RenderToolTest.h"
#include "measure/Spectrum.h"

#include <numbers>

namespace {

using render::measure::AnalyseNote;

constexpr int kRate = 44100;

std::vector<double> Note(double hz, std::size_t frames)
{
    return MonoSine(frames, 0.5, 2.0 * std::numbers::pi * hz / kRate);
}

// The left channel of a raw render.
std::vector<double> Left(const fs::path& path)
{
    const std::vector<double> raw = ReadRaw(path);
    std::vector<double> left(raw.size() / 2);
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = raw[2 * i];
    return left;
}

double RmsDb(const std::vector<double>& v)
{
    double sum = 0.0;
    for (const double x : v) sum += x * x;
    return 10.0 * std::log10(sum / static_cast<double>(v.size()));
}

class RenderOversampled : public RenderTool {
protected:
    // The Dirty channel at Drive 0.8 on a note, at `factor`.
    std::vector<double> Dirty(double hz, int factor)
    {
        const std::vector<double> note = Note(hz, 24000);
        std::vector<double> stereo(2 * note.size(), 0.0);
        for (std::size_t i = 0; i < note.size(); ++i) stereo[2 * i] = note[i];
        WriteRaw(Path("note.f64"), stereo);
        const Result r = Run("-q --channel dirty --param Drive=0.8 --oversample " + std::to_string(factor) +
                             " --raw-in note.f64 --raw-out out.f64");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return Left(Path("out.f64"));
    }
};

} // namespace

TEST_F(RenderOversampled, FourTimesCutsTheAliasingOfAHighNote)
{
    const double once = AnalyseNote(Dirty(1318.51, 1), kRate, 1318.51).AliasingDb();
    const double four = AnalyseNote(Dirty(1318.51, 4), kRate, 1318.51).AliasingDb();
    EXPECT_LT(four, once - 10.0) << "1x " << once << " dB, 4x " << four << " dB";
}

TEST_F(RenderOversampled, ALowNoteKeepsItsLevelAndTone)
{
    const std::vector<double> once = Dirty(110.0, 1), four = Dirty(110.0, 4);
    ASSERT_EQ(four.size(), once.size());
    EXPECT_NEAR(RmsDb(four), RmsDb(once), 0.2);
    const auto a = AnalyseNote(once, kRate, 110.0), b = AnalyseNote(four, kRate, 110.0);
    for (int h = 2; h <= 12; ++h) {
        if (a.HarmonicDb(h) < -60.0) continue;
        EXPECT_NEAR(b.HarmonicDb(h), a.HarmonicDb(h), 0.5) << "harmonic " << h;
    }
}

TEST_F(RenderOversampled, OutputHasTheInputsLengthRateAndTiming)
{
    // Through a plug-in that only passes its input on, the conversions up and
    // back must give the input again: same length, same rate, not shifted.
    const std::vector<double> note = Note(440.0, 12345);
    WriteSound(Path("in.wav"), note, 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    for (const int factor : {2, 8}) {
        SCOPED_TRACE(factor);
        const Result r = Run(kFixture + "-q --preset Clean --oversample " + std::to_string(factor) + " in.wav out.wav");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Sound out = ReadSound(Path("out.wav"));
        EXPECT_EQ(out.info.samplerate, 48000);
        ASSERT_EQ(out.info.frames, 12345);
        double worst = 0.0;
        // The converters' filters ring at the abrupt start and end.
        for (std::size_t i = 2000; i + 2000 < note.size(); ++i)
            worst = std::max(worst, std::abs(out.samples[i] - note[i]));
        EXPECT_LT(worst, 1e-4);
    }
    EXPECT_EQ(Run("--oversample 3 in.wav out.wav").exitCode, 2);
}
