// tarnwell-render's output formats, channels, gains, stereo input and rates.
#include "RenderToolTest.h"

#include <algorithm>

namespace {

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kWav24 = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
constexpr int kWavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

} // namespace

// Every case uses Clean: the fixture stores gain 0.5 and channel 0, so its gain is 2 * 0.5 * 1 = 1
// and it passes the sum of its inputs unchanged.
TEST_F(RenderTool, SampleFormatFollowsTheInputOrBits)
{
    const std::vector<double> signal = MonoSine(2000, 0.45, 0.03);
    WriteSound(Path("in16.wav"), signal, 1, 44100, kWav16);
    WriteSound(Path("in24.wav"), signal, 1, 44100, kWav24);
    WriteSound(Path("inf.wav"), signal, 1, 44100, kWavFloat);
    WriteSound(Path("in16.flac"), signal, 1, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    std::vector<double> raw;
    // Raw input is interleaved stereo; a silent right channel makes the fixture's sum equal to the
    // left channel.
    for (double v : signal) raw.insert(raw.end(), {v, 0.0});
    WriteRaw(Path("in.f64"), raw);

    struct Case {
        std::string args;
        int format;
        std::string shown; // in the output line
    };
    const Case cases[] = {
        {"in16.wav out.wav", kWav16, "WAV 16-bit"},
        {"in24.wav out.wav", kWav24, "WAV 24-bit"},
        {"inf.wav out.wav", kWavFloat, "WAV 32-bit float"},
        {"inf.wav out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "FLAC 24-bit"}, // FLAC holds no floats
        {"in16.flac out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "FLAC 16-bit"},
        {"in16.flac out.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "AIFF 16-bit"},
        {"--raw-in in.f64 out.wav", kWavFloat, "WAV 32-bit float"}, // as before --bits existed
        {"--raw-in in.f64 out.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "AIFF 24-bit"},
        {"--bits 24 in16.wav out.wav", kWav24, "WAV 24-bit"},
        {"--bits 32 in16.wav out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, "WAV 32-bit"},
        {"--bits F32 in24.wav out.wav", kWavFloat, "WAV 32-bit float"},
        {"--bits 16 inf.wav out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "FLAC 16-bit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The last word of args is the output and the word before it is the input: "--bits 24
        // in16.wav out.wav" gives out.wav and in16.wav.
        const std::string out = c.args.substr(c.args.rfind(' ') + 1);
        // What the input file holds, which for 16 and 24 bits is not quite `signal`.
        std::string name = c.args.substr(0, c.args.rfind(' '));
        name = name.substr(name.rfind(' ') + 1);
        // in.f64 holds `signal` exactly as doubles, so it needs no file read.
        const std::vector<double> held = name == "in.f64" ? signal : ReadSound(Path(name)).samples;
        const Result r = Run(kFixture + "--preset Clean " + c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Without -q the tool reports the output's format on stderr.
        EXPECT_TRUE(Contains(r.err, "output   '" + out + "' (" + c.shown + ", mono, 44100 Hz)")) << r.err;
        const Sound s = ReadSound(Path(out));
        EXPECT_EQ(s.info.format, c.format);
        ASSERT_EQ(s.info.frames, 2000);
        // "Clean" at gain 1 passes the input; 16-bit adds up to one step of
        // dither to half a step of rounding.
        const int bits = (c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 ? 16 : 24;
        double worst = 0.0;
        for (std::size_t i = 0; i < held.size(); ++i)
            worst = std::max(worst, std::abs(s.samples[i] - static_cast<float>(held[i])));
        EXPECT_LE(worst, (bits == 16 ? 1.5 : 1.0) / (1 << (bits - 1)));
    }
}

TEST_F(RenderTool, SixteenBitIsDitheredTheSameWayEveryTime)
{
    // A quiet sine: rounding alone would give a handful of steps.
    WriteSound(Path("in.wav"), MonoSine(4000, 0.0004, 0.02), 1, 44100, kWavFloat);
    for (const char* out : {"a.wav", "b.wav"})
        ASSERT_EQ(Run(kFixture + "-q --preset Clean --bits 16 --channels 2 in.wav " + out).exitCode, 0);
    // Two runs must produce the same bytes, so the dither is repeatable.
    EXPECT_TRUE(Slurp(Path("a.wav")) == Slurp(Path("b.wav")));
    const Sound s = ReadSound(Path("a.wav"));
    const Sound in = ReadSound(Path("in.wav"));
    ASSERT_EQ(s.info.channels, 2);
    std::size_t differsFromRounding = 0, channelsDiffer = 0;
    for (std::size_t i = 0; i < 4000; ++i) {
        const double step = 1.0 / 32768;
        // Plain rounding to the nearest 16-bit step: 0.00041 is 13.43 steps and rounds to 13.
        const double rounded = std::floor(static_cast<float>(in.samples[i]) / step + 0.5) * step;
        differsFromRounding += s.samples[2 * i] != rounded;
        // The ints hold the exact codes; equal codes mean both channels received the same dither.
        channelsDiffer += s.ints[2 * i] != s.ints[2 * i + 1];
    }
    // More than a quarter of the 4000 samples must move off plain rounding.
    EXPECT_GT(differsFromRounding, 1000u);
    EXPECT_EQ(channelsDiffer, 0u);
}

TEST_F(RenderTool, OutputIsMonoWhileThePluginsOutputsAgree)
{
    const std::vector<double> signal = MonoSine(3000, 0.3, 0.07);
    WriteSound(Path("in.wav"), signal, 1, 44100, kWavFloat);
    const std::string same = kFixture + "-q --preset Clean ";
    const std::string splits = "--plugin '" FIXTURE_SPLITS_PLUGIN "' -q --preset Clean ";
    // This library negates its second output from frame 1000 on, the fixture's kSplitFrame.
    constexpr std::size_t split = 1000; // where the second fixture's outputs part

    struct Case {
        std::string args;
        int channels;
        double rightFactor; // after the split, relative to the left; before it, 1
        double leftFactor;  // after the split, relative to the input
        int bits;           // 0 for float
    };
    // Identical outputs give mono unless --channels 2 is set. Outputs that part give stereo.
    // --channels 1 averages y and -y, which is 0 after the split.
    const Case cases[] = {
        {same + "in.wav out.wav", 1, 1.0, 1.0, 0},
        {same + "--channels 2 in.wav out.wav", 2, 1.0, 1.0, 0},
        {splits + "in.wav out.wav", 2, -1.0, 1.0, 0},
        {splits + "--bits 24 in.wav out.wav", 2, -1.0, 1.0, 24},
        {splits + "--bits 16 in.wav out.wav", 2, -1.0, 1.0, 16},
        {splits + "--channels 1 in.wav out.wav", 1, 1.0, 0.0, 0}, // averaged: silence after the split
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Sound s = ReadSound(Path("out.wav"));
        ASSERT_EQ(s.info.channels, c.channels);
        ASSERT_EQ(s.info.frames, 3000);
        // For float the step is 0, so the tolerances below become exact equality; for 16 bits the
        // left channel may be off by 1.5 / 32768.
        const double step = c.bits ? 1.0 / (1 << (c.bits - 1)) : 0.0;
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < 3000; ++i) {
            const std::size_t at = i * static_cast<std::size_t>(c.channels);
            const double left = s.samples[at];
            // Before the split the left channel should match the input; after it, the input scaled
            // by leftFactor, which is 0 for the averaged case.
            const double expected = static_cast<float>(signal[i]) * (i < split ? 1.0 : c.leftFactor);
            if (std::abs(left - expected) > 1.5 * step) ++wrong;
            if (c.channels == 2) {
                // Before the split the channels are one signal, sample for sample.
                if (i < split ? s.ints[at + 1] != s.ints[at]
                              : std::abs(s.samples[at + 1] - c.rightFactor * left) > 2.0 * step)
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(RenderTool, GainsScaleTheSignalAndClipsAreCounted)
{
    const std::vector<double> in = StereoSignal(1000);
    WriteRaw(Path("in.f64"), in);
    struct Case {
        std::string options;
        double factor;
    };
    const Case cases[] = {
        {"--input-gain 6", 2.0 * std::pow(10.0, 6.0 / 20.0)},
        {"--output-gain=-12.5", 2.0 * std::pow(10.0, -12.5 / 20.0)},
        {"--input-gain -3 --output-gain +3", 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // --double runs the fixture in double precision, which allows the 1e-12 bound.
        const Result r = Run(kFixture + "-q --double --preset Clean --param Gain=2 " + c.options +
                             " --raw-in in.f64 --raw-out out.f64");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<double> out = ReadRaw(Path("out.f64"));
        ASSERT_EQ(out.size(), in.size());
        double worst = 0.0;
        for (std::size_t i = 0; i < 1000; ++i)
            worst = std::max(worst, std::abs(out[2 * i] - (in[2 * i] + in[2 * i + 1]) * c.factor));
        EXPECT_LE(worst, 1e-12);
    }

    // A DI at -2 dBFS through gain 2 peaks near +4 dBFS.
    const std::vector<double> hot = MonoSine(2000, 0.8, 0.01);
    WriteSound(Path("hot.wav"), hot, 1, 44100, kWav24);
    std::size_t beyond = 0;
    // Counts the samples, taken from the 24-bit file and rounded to float, that exceed 1 by more
    // than 0x1p-23, one float step at 1, once doubled.
    for (double v : ReadSound(Path("hot.wav")).samples) beyond += std::abs(2.0 * static_cast<float>(v)) > 1.0 + 0x1p-23;
    ASSERT_GT(beyond, 100u);

    const Result clipped = Run(kFixture + "--preset Clean --param Gain=2 hot.wav out.wav");
    ASSERT_EQ(clipped.exitCode, 0) << clipped.err;
    EXPECT_TRUE(Contains(clipped.err, "warning: " + std::to_string(beyond) +
                                          " samples beyond full scale were clipped in 'out.wav' (peak +4.08 dBFS)"))
        << clipped.err;
    // The suggested -4.1 dB brings 1.6 down to 1.6 * 0.624 = 0.998, just under full scale.
    EXPECT_TRUE(Contains(clipped.err, "--output-gain -4.1")) << clipped.err;
    const Sound s = ReadSound(Path("out.wav"));
    // In 24-bit output read as left-aligned ints, 0x7FFFFF00 is the largest positive code and
    // -2^31 the most negative.
    EXPECT_EQ(*std::max_element(s.ints.begin(), s.ints.end()), 0x7FFFFF00);
    EXPECT_EQ(*std::min_element(s.ints.begin(), s.ints.end()), -0x7FFFFFFF - 1);

    const Result fits = Run(kFixture + "-q --preset Clean --param Gain=2 --output-gain -4.1 hot.wav out.wav");
    EXPECT_EQ(fits.exitCode, 0);
    // With -q and nothing clipped, stderr stays empty.
    EXPECT_EQ(fits.err, "");
    const Result floating = Run(kFixture + "-q --preset Clean --param Gain=2 --bits f32 hot.wav out.wav");
    // Float output keeps values above 1, so nothing is clipped, but the peak is still reported.
    EXPECT_TRUE(Contains(floating.err, "the peak of 'out.wav' is +4.08 dBFS, above full scale")) << floating.err;
}

TEST_F(RenderTool, StereoInputIsSummedOrOneChannelIsTaken)
{
    const std::vector<double> in = StereoSignal(1000);
    WriteRaw(Path("in.f64"), in);
    std::vector<double> opposed = in;
    // The right channel is the negated left, so L + R is zero in every frame.
    for (std::size_t i = 0; i < 1000; ++i) opposed[2 * i + 1] = -opposed[2 * i];
    WriteRaw(Path("opposed.f64"), opposed);
    WriteSound(Path("mono.wav"), MonoSine(100, 0.1, 0.1), 1, 44100, kWavFloat);

    struct Case {
        std::string args;
        double left, right; // output = (left * L + right * R) * gain
        std::string says;   // on stderr
    };
    const Case cases[] = {
        {"--raw-in in.f64", 1.0, 1.0, "stereo   both channels feed the plug-in, and Tarnwell sums its inputs"},
        {"--input LEFT --raw-in in.f64", 1.0, 0.0, "stereo   the left channel alone feeds the plug-in"},
        {"--input right --raw-in in.f64", 0.0, 1.0, "stereo   the right channel alone feeds the plug-in"},
        {"--raw-in opposed.f64", 1.0, 1.0,
         "warning: the stereo input's channels cancel when summed: the sum is silence"},
        {"--input left --raw-in opposed.f64", 1.0, 0.0, "the left channel alone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(kFixture + "--double --preset Clean " + c.args + " --raw-out out.f64");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
        // Only the case that sums the opposed input may mention cancelling.
        EXPECT_EQ(Contains(r.err, "cancel"), Contains(c.says, "cancel")) << r.err;
        const std::vector<double>& source = Contains(c.args, "opposed") ? opposed : in;
        const std::vector<double> out = ReadRaw(Path("out.f64"));
        ASSERT_EQ(out.size(), source.size());
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < 1000; ++i)
            wrong += out[2 * i] != c.left * source[2 * i] + c.right * source[2 * i + 1];
        EXPECT_EQ(wrong, 0u);
    }
    const Result mono = Run(kFixture + "-q --input right mono.wav out.wav");
    EXPECT_EQ(mono.exitCode, 0);
    // Asking for one channel of mono input is a warning, not an error.
    EXPECT_EQ(mono.err, "tarnwell-render: warning: --input right applies to stereo input; the input is mono and is "
                        "used as it is\n");
}

TEST_F(RenderTool, RateConvertsTheInputAndInputRateRelabelsIt)
{
    // 1 kHz at 48 kHz, 0.1 s.
    const double pi = std::acos(-1.0);
    // A step of 2 * pi * 1000 / 48000 radians per frame gives 1 kHz; 4800 frames last 0.1 s.
    WriteSound(Path("in.wav"), MonoSine(4800, 0.5, 2.0 * pi * 1000.0 / 48000.0), 1, 48000, kWavFloat);

    const Result converted = Run(kFixture + "--preset Clean --rate 44100 in.wav out.wav");
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    EXPECT_TRUE(Contains(converted.err, "render   44100 Hz (converted from 48000 Hz)")) << converted.err;
    Sound s = ReadSound(Path("out.wav"));
    EXPECT_EQ(s.info.samplerate, 44100);
    // 0.1 s at 44100 Hz is 4410 frames.
    EXPECT_EQ(s.info.frames, 4410);
    // The same tone at the new rate, away from the edges the converter fades.
    double worst = 0.0;
    // The check skips 300 frames at each end.
    for (std::size_t i = 300; i + 300 < 4410; ++i)
        worst = std::max(worst,
                         std::abs(s.samples[i] - 0.5 * std::sin(2.0 * pi * 1000.0 * static_cast<double>(i) / 44100.0)));
    EXPECT_LT(worst, 2e-3);

    // The old meaning of --rate, by its own name: same samples, another label.
    const Result relabelled = Run(kFixture + "--preset Clean --input-rate 44100 in.wav out.wav");
    ASSERT_EQ(relabelled.exitCode, 0) << relabelled.err;
    EXPECT_TRUE(Contains(relabelled.err, "taken as 44100 Hz, not its header's 48000 Hz")) << relabelled.err;
    s = ReadSound(Path("out.wav"));
    EXPECT_EQ(s.info.samplerate, 44100);
    EXPECT_EQ(s.info.frames, 4800);
    // Relabelling keeps every sample bit for bit, so all 4800 frames remain.
    EXPECT_EQ(s.samples, ReadSound(Path("in.wav")).samples);

    // Raw input has no rate to convert from: --rate names it, as it always did.
    WriteRaw(Path("in.f64"), StereoSignal(500));
    // Raw input has no header, so --rate only names its rate and nothing is converted: 500 frames
    // in, 500 out.
    const Result raw = Run(kFixture + "-q --rate 48000 --raw-in in.f64 out.wav");
    ASSERT_EQ(raw.exitCode, 0) << raw.err;
    s = ReadSound(Path("out.wav"));
    EXPECT_EQ(s.info.samplerate, 48000);
    EXPECT_EQ(s.info.frames, 500);
}
