// tarnwell-render run as a user runs it, against the fixture plug-in.
#include "AudioFiles.h"
#include "RenderToolTest.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void WriteRaw(const fs::path& path, const std::vector<double>& interleaved, std::size_t extraBytes = 0)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(interleaved.data()),
              static_cast<std::streamsize>(interleaved.size() * sizeof(double)));
    for (std::size_t i = 0; i < extraBytes; ++i) out.put('\0');
}

std::vector<double> ReadRaw(const fs::path& path)
{
    const std::string bytes = Slurp(path);
    std::vector<double> v(bytes.size() / sizeof(double));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(double));
    return v;
}

void WriteSound(const fs::path& path, const std::vector<double>& interleaved, int channels, int rate, int format)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_writef_double(f, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / channels));
    sf_close(f);
}

struct Sound {
    SF_INFO info{};
    std::vector<double> samples; // interleaved
};

Sound ReadSound(const fs::path& path)
{
    Sound s;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &s.info);
    if (!f) {
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return s;
    }
    s.samples.resize(static_cast<std::size_t>(s.info.frames * s.info.channels));
    sf_readf_double(f, s.samples.data(), s.info.frames);
    sf_close(f);
    return s;
}

// A stereo test signal with unrelated channels, well inside full scale.
std::vector<double> StereoSignal(std::size_t frames)
{
    std::vector<double> v(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        v[2 * i] = 0.4 * std::sin(0.05 * static_cast<double>(i));
        v[2 * i + 1] = 0.3 * std::cos(0.031 * static_cast<double>(i) + 1.0);
    }
    return v;
}

} // namespace

TEST_F(RenderTool, FailuresGiveOneErrorLineAndTheirExitCode)
{
    WriteSound(Path("mono.wav"), std::vector<double>(100, 0.1), 1, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    WriteSound(Path("three.wav"), std::vector<double>(300, 0.1), 3, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    WriteRaw(Path("odd.f64"), StereoSignal(10), 3);
    std::ofstream(Path("text.wav")) << "not audio\n";
    std::ofstream(Path("text.so")) << "not a library\n";
    const std::string fixture = "--plugin '" FIXTURE_PLUGIN "' ";

    struct Case {
        std::string args;
        int exitCode;
        std::string says;
    };
    const Case cases[] = {
        {"--bogus", 2, "unknown option '--bogus'"},
        {"--block", 2, "--block needs a value"},
        {"--block 0 mono.wav out.wav", 2, "--block wants a whole number"},
        {"--rate 44k mono.wav out.wav", 2, "--rate wants a whole number"},
        {"--param Gain=1.5 mono.wav out.wav", 2, "normalised value"},
        {"--param Gain mono.wav out.wav", 2, "NAME=VALUE"},
        {"--channel loud mono.wav out.wav", 2, "'clean' or 'dirty'"},
        {"mono.wav", 2, "give both IN and OUT"},
        {"--raw-in odd.f64 a.wav b.wav", 2, "one file name"},
        {"mono.wav out.mp3", 2, "output format"},
        {"mono.wav mono.wav", 2, "is the input file"},
        {"--demo-dir d mono.wav out.wav", 2, "--demo-dir"},
        {"--preset Clean", 2, "the demo renders both presets"},
        {fixture + "missing.wav out.wav", 1, "input file 'missing.wav' not found"},
        {fixture + "text.wav out.wav", 1, "cannot read 'text.wav'"},
        {fixture + "three.wav out.wav", 1, "3 channels"},
        {fixture + "--raw-in odd.f64 --raw-out out.f64", 1, "whole number of 16-byte frames"},
        {"--plugin nowhere.so mono.wav out.wav", 1, "plug-in library 'nowhere.so' not found"},
        {"--plugin text.so mono.wav out.wav", 1, "cannot load plug-in 'text.so'"},
        {"--plugin '" FIXTURE_NO_ENTRY_PLUGIN "' mono.wav out.wav", 1, "exports neither VSTPluginMain nor main"},
        {"--plugin '" FIXTURE_BAD_MAGIC_PLUGIN "' mono.wav out.wav", 1, "without the VST 2 magic"},
        {fixture + "--preset Crunch mono.wav out.wav", 1, "no preset named \"Crunch\" (presets: \"Dirty\", \"Clean\""},
        {fixture + "--preset 3 mono.wav out.wav", 1, "preset 3 does not exist"},
        {fixture + "--param Volume=0.5 mono.wav out.wav", 1, "no parameter named \"Volume\""},
        {fixture + "--double --param Gain=2 mono.wav out.wav", 2, "normalised value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err.rfind("tarnwell-render: error: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(Path("out.wav")) || fs::exists(Path("out.wav.partial")) ||
                     fs::exists(Path("out.f64")));
    }
}

TEST_F(RenderTool, RawRendersApplyPresetAndParametersSampleExactly)
{
    const std::size_t frames = 1001; // not a multiple of any block size below
    const std::vector<double> in = StereoSignal(frames);
    WriteRaw(Path("in.f64"), in);

    struct Case {
        std::string options;
        double factor; // output = (left + right) * factor
        bool doublePrecision;
    };
    const Case cases[] = {
        {"--block 64", 0.5, false},                        // a new instance starts on "Dirty"
        {"--block 64 --double", 0.5, true},                 //
        {"--block 1 --double --preset clean", 1.0, true},   // names match regardless of case
        {"--block 4096 --preset 1 --param gain=0.25", 0.5, false},
        {"--preset Clean --channel dirty --param Gain=1 --double", 1.0, true}, // channel comes last
        {"--block 100 --channel clean --param GAIN=0.125", 0.25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        fs::remove(Path("out.f64"));
        const Result r = Run("--plugin '" FIXTURE_PLUGIN "' " + c.options + " --raw-in in.f64 --raw-out out.f64");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::vector<double> out = ReadRaw(Path("out.f64"));
        ASSERT_EQ(out.size(), frames * 2);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            double expected;
            if (c.doublePrecision) {
                expected = (in[2 * i] + in[2 * i + 1]) * c.factor;
            } else {
                const float sum = static_cast<float>(in[2 * i]) + static_cast<float>(in[2 * i + 1]);
                expected = static_cast<double>(sum * static_cast<float>(c.factor));
            }
            if (out[2 * i] != expected || out[2 * i + 1] != expected) ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(RenderTool, ReportsIdentitySettingsAndLevels)
{
    // One second of 0.5 on both channels; Gain 0.25 on "Dirty" makes (0.5 + 0.5) * 0.25,
    // -12.04 dBFS both as peak and as RMS.
    WriteRaw(Path("in.f64"), std::vector<double>(2 * 44100, 0.5));
    const Result r = Run("--plugin '" FIXTURE_PLUGIN "' --param Gain=0.25 --raw-in in.f64 --raw-out out.f64");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* expected :
         {"Fixture 1.2.3 by Tarnwell tests (id Tfix, 2 in / 2 out, 2 parameters, 3 presets)", "preset   0 \"Dirty\"",
          "Gain     0.2500  0.50 x", "Channel  1.0000  Dirty", "frames   44100 (1.000 s)",
          "peak     -12.04 dBFS, RMS -12.04 dBFS"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;

    WriteRaw(Path("silence.f64"), std::vector<double>(200, 0.0));
    const Result quiet = Run("--plugin '" FIXTURE_PLUGIN "' --raw-in silence.f64 --raw-out out.f64");
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_NE(quiet.out.find("peak     -inf dBFS, RMS -inf dBFS"), std::string::npos) << quiet.out;
}

TEST_F(RenderTool, SoundFilesKeepRateAndFormatAndFeedMonoToTheFirstInput)
{
    const std::size_t frames = 3000;
    std::vector<double> mono(frames);
    for (std::size_t i = 0; i < frames; ++i) mono[i] = 0.45 * std::sin(0.01 * static_cast<double>(i));
    WriteSound(Path("mono.flac"), mono, 1, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    const std::vector<double> in = ReadSound(Path("mono.flac")).samples;

    struct Case {
        std::string out;
        int format;
        double tolerance;
    };
    const Case cases[] = {
        {"out.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0},
        {"out.FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1.0 / (1 << 23)},
        {"out.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1.0 / (1 << 23)},
        {"out.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1.0 / (1 << 23)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const Result r = Run("--plugin '" FIXTURE_PLUGIN "' --block 256 --preset Clean mono.flac " + c.out);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Sound s = ReadSound(Path(c.out));
        EXPECT_EQ(s.info.format, c.format);
        EXPECT_EQ(s.info.samplerate, 48000);
        ASSERT_EQ(s.info.channels, 2);
        ASSERT_EQ(s.info.frames, static_cast<sf_count_t>(frames));
        double worst = 0.0;
        for (std::size_t i = 0; i < frames; ++i) {
            // Gain 1 on "Clean"; the second input carries silence.
            const double expected = static_cast<float>(in[i]);
            worst = std::max({worst, std::abs(s.samples[2 * i] - expected), std::abs(s.samples[2 * i + 1] - expected)});
        }
        EXPECT_LE(worst, c.tolerance);
    }

    // --rate only tells the plug-in: the samples stay, the file is marked with it, and
    // the user is warned.
    const Result r = Run("--plugin '" FIXTURE_PLUGIN "' --rate 44100 mono.flac rate.wav");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.rfind("tarnwell-render: warning: --rate 44100 differs from the input's 48000 Hz", 0), 0u) << r.err;
    const Sound s = ReadSound(Path("rate.wav"));
    EXPECT_EQ(s.info.samplerate, 44100);
    EXPECT_EQ(s.info.frames, static_cast<sf_count_t>(frames));
}

TEST_F(RenderTool, LoadsAPluginExportingOnlyMain)
{
    WriteRaw(Path("in.f64"), StereoSignal(10));
    const Result r = Run("--plugin '" FIXTURE_MAIN_ONLY_PLUGIN "' --raw-in in.f64 --raw-out out.f64");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadRaw(Path("out.f64")).size(), 20u);
}

TEST_F(RenderTool, DemoIsARepeatableGuitarPhraseRenderedThroughBothPresets)
{
    const std::string plugin = "--plugin '" FIXTURE_PLUGIN "' ";
    const Result first = Run(plugin);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const Result second = Run(plugin + "--demo-dir again/inner");
    ASSERT_EQ(second.exitCode, 0) << second.err;

    for (const char* name : {"demo-di.wav", "demo-clean.wav", "demo-dirty.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(first.out.find((fs::path("out") / name).string()), std::string::npos) << first.out;
        const std::string a = Slurp(Path("out") / name), b = Slurp(Path("again/inner") / name);
        ASSERT_GT(a.size(), 1000u);
        EXPECT_TRUE(a == b) << "the demo differs between runs";
    }

    const Sound di = ReadSound(Path("out/demo-di.wav"));
    EXPECT_EQ(di.info.channels, 1);
    EXPECT_EQ(di.info.samplerate, 44100);
    const double seconds = static_cast<double>(di.info.frames) / 44100.0;
    EXPECT_GE(seconds, 8.0);
    EXPECT_LE(seconds, 12.0);
    double peak = 0.0;
    for (double v : di.samples) peak = std::max(peak, std::abs(v));
    // Guitar pickup level.
    EXPECT_GE(20.0 * std::log10(peak), -12.01);
    EXPECT_LE(20.0 * std::log10(peak), -6.0);
    // Something sounds in every second of the riff, not just at its start.
    for (sf_count_t second = 0; second + 1 < di.info.frames / 44100; ++second) {
        double energy = 0.0;
        for (sf_count_t i = second * 44100; i < (second + 1) * 44100; ++i)
            energy += di.samples[static_cast<std::size_t>(i)] * di.samples[static_cast<std::size_t>(i)];
        EXPECT_GT(10.0 * std::log10(energy / 44100.0), -45.0) << "second " << second;
    }

    // The fixture passes "Clean" at gain 1 and "Dirty" at 0.5.
    for (const auto& [name, factor] : {std::pair{"out/demo-clean.wav", 1.0}, std::pair{"out/demo-dirty.wav", 0.5}}) {
        SCOPED_TRACE(name);
        const Sound s = ReadSound(Path(name));
        ASSERT_EQ(s.info.channels, 2);
        ASSERT_EQ(s.info.frames, di.info.frames);
        double worst = 0.0;
        for (std::size_t i = 0; i < di.samples.size(); ++i)
            worst = std::max({worst, std::abs(s.samples[2 * i] - di.samples[i] * factor),
                              std::abs(s.samples[2 * i + 1] - di.samples[i] * factor)});
        EXPECT_LE(worst, 1e-7);
    }
}

// The WAV writer that the builds without libsndfile use.
TEST(FloatWav, IsReadBackExactlyAndLeavesNothingWhenNotFinished)
{
    const fs::path dir = fs::temp_directory_path() / ("tarnwell-floatwav-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::vector<std::vector<double>> channels = {{0.0, 0.25, -1.5, 1e-3, 0.5}, {1.0, -0.125, 0.75, 0.0, -0.5}};
    {
        auto sink = render::CreateFloatWav(dir / "a.wav", 96000, 2);
        sink->Write(channels, 2);
        sink->Write({{channels[0].begin() + 2, channels[0].end()}, {channels[1].begin() + 2, channels[1].end()}}, 3);
        sink->Commit();
    }
    const Sound s = ReadSound(dir / "a.wav");
    EXPECT_EQ(s.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(s.info.samplerate, 96000);
    ASSERT_EQ(s.info.channels, 2);
    ASSERT_EQ(s.info.frames, 5);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(s.samples[2 * i], static_cast<float>(channels[0][i]));
        EXPECT_EQ(s.samples[2 * i + 1], static_cast<float>(channels[1][i]));
    }

    {
        auto sink = render::CreateFloatWav(dir / "b.wav", 44100, 1);
        sink->Write({{0.5}}, 1);
        EXPECT_TRUE(fs::exists(dir / "b.wav.partial"));
    }
    EXPECT_FALSE(fs::exists(dir / "b.wav"));
    EXPECT_FALSE(fs::exists(dir / "b.wav.partial"));
    fs::remove_all(dir);
}
