// tarnwell-render run as a user runs it, against the fixture plug-in: failures,
// sample-exact renders, what it reports, and the demo.
#include "AudioFiles.h"
#include "RenderToolTest.h"

#include <algorithm>

TEST_F(RenderTool, FailuresGiveOneErrorLineAndTheirExitCode)
{
    WriteSound(Path("mono.wav"), std::vector<double>(100, 0.1), 1, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    WriteSound(Path("three.wav"), std::vector<double>(300, 0.1), 3, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    WriteRaw(Path("odd.f64"), StereoSignal(10), 3);
    // The last argument adds bytes after the frames: 100 stereo frames of 16 bytes make 1600, plus
    // 5 makes the 1605 bytes the stdin case reports, and odd.f64 holds 160 plus 3.
    WriteRaw(Path("odd-stream.f64"), StereoSignal(100), 5);
    std::ofstream(Path("text.wav")) << "not audio\n";
    std::ofstream(Path("text.so")) << "not a library\n";
    // A folder with a sound file's name, for both the input and the output position.
    fs::create_directories(Path("folder.wav"));
    const std::string& fixture = kFixture;

    struct Case {
        std::string args;
        int exitCode;
        std::string says;
        // An empty name feeds nothing to stdin.
        std::string input = ""; // file fed to stdin
    };
    // Mistakes in the arguments give exit code 2, and failures with files and plug-ins give 1. The
    // cases that name presets and parameters go through the fixture, whose names the messages
    // list.
    const Case cases[] = {
        {"--bogus", 2, "unknown option '--bogus'"},
        {"--block", 2, "--block needs a value"},
        {"--block 0 mono.wav out.wav", 2, "--block wants a whole number"},
        {"--rate 44k mono.wav out.wav", 2, "--rate wants a whole number"},
        {"--bits 20 mono.wav out.wav", 2, "--bits wants 16, 24, 32 or f32"},
        {"--bits f32 mono.wav out.flac", 2, "FLAC holds 16- or 24-bit samples"},
        {"--bits 24 --raw-in odd.f64 --raw-out out.f64", 2, "raw output is float64"},
        {"--channels 3 mono.wav out.wav", 2, "--channels wants '1' or '2'"},
        {"--input middle mono.wav out.wav", 2, "--input wants 'sum', 'left' or 'right'"},
        {"--input-gain loud mono.wav out.wav", 2, "--input-gain wants decibels"},
        {"--output-gain -99 mono.wav out.wav", 2, "--output-gain wants decibels"},
        {"--type mp3 mono.wav -", 2, "--type wants"},
        {"--param Gain mono.wav out.wav", 2, "NAME=VALUE"},
        {"--list-presets --version", 2, "one at a time"},
        {"mono.wav", 2, "give both IN and OUT"},
        {"--raw-in odd.f64 a.wav b.wav", 2, "one file name"},
        {"mono.wav out.mp3", 2, "output format"},
        {"mono.wav mono.wav", 2, "is the input file"},
        {"--demo-dir d mono.wav out.wav", 2, "--demo-dir"},
        {"--preset Clean", 2, "the demo renders both presets"},
        {fixture + "--preset Crunch mono.wav out.wav", 2, "no preset named \"Crunch\" (presets: \"Dirty\", \"Clean\""},
        {fixture + "--preset 3 mono.wav out.wav", 2, "preset 3 does not exist; the plug-in has 3 presets, 0 to 2"},
        {fixture + "--param Volume=0.5 mono.wav out.wav", 2,
         "no parameter named \"Volume\" (parameters: Gain, Channel)"},
        {fixture + "--param Gain=3 mono.wav out.wav", 2, "--param Gain takes a number from 0.00 to 2.00, not '3'"},
        {fixture + "--param Channel=loud mono.wav out.wav", 2, "--param Channel takes Clean or Dirty"},
        {fixture + "--param-norm Gain=2 mono.wav out.wav", 2, "normalised value from 0 to 1"},
        {fixture + "--channel loud mono.wav out.wav", 2, "--channel takes Clean or Dirty, not 'loud'"},
        {fixture + "missing.wav out.wav", 1, "input file 'missing.wav' not found"},
        {fixture + "folder.wav out.wav", 1, "'folder.wav' is a folder, not a sound file"},
        {fixture + "mono.wav folder.wav", 1, "'folder.wav' is a folder; name a file to write"},
        {fixture + "text.wav out.wav", 1, "cannot read 'text.wav': format not recognised"},
        {fixture + "three.wav out.wav", 1, "3 channels"},
        {fixture + "- out.wav", 1, "stdin is empty"},
        {fixture + "--raw-in odd.f64 --raw-out out.f64", 1, "whole number of 16-byte frames"},
        // Found at the end of a stream: the half-written output goes.
        {fixture + "-q --raw-in - --raw-out out.f64", 1, "stdin is not raw float64 stereo: 1605 bytes",
         "odd-stream.f64"},
        {"--plugin nowhere.so mono.wav out.wav", 1, "plug-in library 'nowhere.so' not found"},
        {"--plugin text.so mono.wav out.wav", 1, "cannot load plug-in 'text.so'"},
        {"--plugin '" FIXTURE_NO_ENTRY_PLUGIN "' mono.wav out.wav", 1, "exports neither VSTPluginMain nor main"},
        {"--plugin '" FIXTURE_BAD_MAGIC_PLUGIN "' mono.wav out.wav", 1, "without the VST 2 magic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // rfind at position 0 only matches at the start, so this checks that the error line begins
        // with the prefix.
        EXPECT_EQ(r.err.rfind("tarnwell-render: error: ", 0), 0u) << r.err;
        // Exactly one newline: the error is the only line on stderr.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
        EXPECT_EQ(r.out, "");
        // A failed run may leave neither its output nor the .partial file, not even when the
        // failure is only found at the end of a stream.
        for (const char* name : {"out.wav", "out.wav.partial", "out.f64", "out.f64.partial"})
            EXPECT_FALSE(fs::exists(Path(name))) << name;
    }
}

TEST_F(RenderTool, RawRendersApplyPresetAndParametersSampleExactly)
{
    // With blocks of 64, 1001 frames end in a block of 41; with 4096 they fit in one short block.
    const std::size_t frames = 1001; // not a multiple of any block size below
    const std::vector<double> in = StereoSignal(frames);
    WriteRaw(Path("in.f64"), in);

    struct Case {
        std::string options;
        double factor; // output = (left + right) * factor
        bool doublePrecision;
    };
    // In these cases the factor is the displayed Gain, twice its normalised value, on Clean, and
    // half of that on Dirty: the default normalised 0.5 on Dirty gives 0.5, and normalised 1 with
    // --channel DIRTY gives 1.0.
    const Case cases[] = {
        {"--block 64", 0.5, false},                       // a new instance starts on "Dirty"
        {"--block 64 --double", 0.5, true},               //
        {"--block 1 --double --preset clean", 1.0, true}, // names match regardless of case
        {"--block 4096 --preset 1 --param-norm gain=0.25", 0.5, false},
        {"--block 4096 --preset 1 --param GAIN=0.5", 0.5, false}, // Gain shows 2 x its normalised value
        {"--preset Clean --channel DIRTY --param-norm Gain=1 --double", 1.0, true}, // channel comes last
        {"--block 100 --channel Clean --param-norm GAIN=0.125", 0.25, false},
        {"--param channel=clean --param gain=0.75 --double", 0.75, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // Removing the old output makes sure a case cannot pass on a file left by the case before
        // it.
        fs::remove(Path("out.f64"));
        const Result r = Run(kFixture + "-q " + c.options + " --raw-in in.f64 --raw-out out.f64");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
        const std::vector<double> out = ReadRaw(Path("out.f64"));
        // Raw output is interleaved, so two values per frame.
        ASSERT_EQ(out.size(), frames * 2);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            double expected;
            if (c.doublePrecision) {
                expected = (in[2 * i] + in[2 * i + 1]) * c.factor;
            } else {
                // The single-precision path is reproduced step by step: each channel rounded to
                // float, the sum and the product taken in float. That makes an exact comparison
                // possible.
                const float sum = static_cast<float>(in[2 * i]) + static_cast<float>(in[2 * i + 1]);
                expected = static_cast<double>(sum * static_cast<float>(c.factor));
            }
            // Both channels carry the same sum; mismatches are counted so that a bad case reports
            // one number rather than a thousand failures.
            if (out[2 * i] != expected || out[2 * i + 1] != expected) ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(RenderTool, ReportsWhatIsLoadedAndTheLevelsOnStderr)
{
    // One second of 0.5 on both channels; Gain 0.25 on "Dirty" makes (0.5 + 0.5) * 0.25,
    // -12.04 dBFS both as peak and as RMS.
    WriteRaw(Path("in.f64"), std::vector<double>(2 * 44100, 0.5));
    // No -q, so the full report comes out; 20·log10(0.25) is -12.04, and a constant signal has the
    // same peak and RMS.
    const Result r = Run(kFixture + "--param-norm Gain=0.25 --raw-in in.f64 --raw-out out.f64");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    for (const char* expected :
         {"Fixture 1.2.3 by Tarnwell tests (id Tfix, 2 in / 2 out, 2 parameters, 3 presets)",
          "preset   none loaded: the plug-in's start-up values", "Gain     0.2500  0.50 x", "Channel  1.0000  Dirty",
          "input    'in.f64' (raw float64 stereo, stereo, no rate)", "render   44100 Hz, blocks of 512",
          "output   'out.f64' (raw float64, stereo, 44100 Hz)", "frames   44100 (1.000 s)",
          "peak     -12.04 dBFS, RMS -12.04 dBFS"})
        EXPECT_TRUE(Contains(r.err, expected)) << expected << "\n" << r.err;

    // A preset that was loaded is named; silence has no level.
    WriteRaw(Path("silence.f64"), std::vector<double>(200, 0.0));
    // All-zero samples make the log of zero, which the report prints as -inf.
    const Result quiet = Run(kFixture + "--preset clean --raw-in silence.f64 --raw-out out.f64");
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_TRUE(Contains(quiet.err, "preset   1 \"Clean\"")) << quiet.err;
    EXPECT_TRUE(Contains(quiet.err, "peak     -inf dBFS, RMS -inf dBFS")) << quiet.err;

    // --quiet leaves warnings only.
    const Result hushed = Run(kFixture + "-q --raw-in silence.f64 --raw-out out.f64");
    // With -q and no warnings, stderr stays empty.
    EXPECT_EQ(hushed.exitCode, 0);
    EXPECT_EQ(hushed.err, "");
}

TEST_F(RenderTool, LoadsAPluginExportingOnlyMain)
{
    WriteRaw(Path("in.f64"), StereoSignal(10));
    const Result r = Run("--plugin '" FIXTURE_MAIN_ONLY_PLUGIN "' --raw-in in.f64 --raw-out out.f64");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // 10 stereo frames read back as 20 values.
    EXPECT_EQ(ReadRaw(Path("out.f64")).size(), 20u);
}

TEST_F(RenderTool, DemoIsARepeatableGuitarPhraseRenderedThroughBothPresets)
{
    // The fixture alone, with no files named, runs the demo into "out"; the second run writes into
    // a nested folder that does not exist yet.
    const Result first = Run(kFixture);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const Result second = Run(kFixture + "--demo-dir again/inner");
    ASSERT_EQ(second.exitCode, 0) << second.err;

    for (const char* name : {"demo-di.wav", "demo-clean.wav", "demo-dirty.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Contains(first.err, (fs::path("out") / name).string())) << first.err;
        const std::string a = Slurp(Path("out") / name), b = Slurp(Path("again/inner") / name);
        ASSERT_GT(a.size(), 1000u);
        // Byte-identical files show that the demo does not depend on the run, for example on a
        // random seed.
        EXPECT_TRUE(a == b) << "the demo differs between runs";
    }

    EXPECT_EQ(first.out, "");
    const Sound di = ReadSound(Path("out/demo-di.wav"));
    EXPECT_EQ(di.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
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
        // The mean square over one second, in dB, must be above -45.
        EXPECT_GT(10.0 * std::log10(energy / 44100.0), -45.0) << "second " << second;
    }

    // The fixture passes "Clean" at gain 1 and "Dirty" at 0.5.
    for (const auto& [name, factor] : {std::pair{"out/demo-clean.wav", 1.0}, std::pair{"out/demo-dirty.wav", 0.5}}) {
        SCOPED_TRACE(name);
        const Sound s = ReadSound(Path(name));
        EXPECT_EQ(s.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        ASSERT_EQ(s.info.channels, 2);
        ASSERT_EQ(s.info.frames, di.info.frames);
        // Each stereo channel must be the DI scaled by its factor; 1e-7 allows for the float
        // rounding in the written files.
        double worst = 0.0;
        for (std::size_t i = 0; i < di.samples.size(); ++i)
            worst = std::max({worst, std::abs(s.samples[2 * i] - di.samples[i] * factor),
                              std::abs(s.samples[2 * i + 1] - di.samples[i] * factor)});
        EXPECT_LE(worst, 1e-7);
    }
}

// The WAV writer of the builds without libsndfile.
TEST(FloatWav, IsReadBackExactlyAndTakesAMonoFileDuplicated)
{
    // The process id in the folder name keeps runs started at the same time apart.
    const fs::path dir = fs::temp_directory_path() / ("tarnwell-floatwav-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::vector<std::vector<double>> channels = {{0.0, 0.25, -1.5, 1e-3, 0.5}, {1.0, -0.125, 0.75, 0.0, -0.5}};
    {
        auto mono = render::CreateFloatWav(dir / "mono.wav", 96000, 1);
        // A mono file of 3 frames; AppendDuplicated below copies it onto both channels.
        mono->Write({{0.5, -0.75, 2.0}}, 3);
        mono->Finish();
        auto wav = render::CreateFloatWav(dir / "a.wav", 96000, 2);
        wav->Write(channels, 2);
        // The file is built in three parts: 2 stereo frames, the 3 duplicated mono frames, then
        // the last 3 stereo frames, 8 frames in all.
        wav->AppendDuplicated(dir / "mono.wav");
        wav->Write({{channels[0].begin() + 2, channels[0].end()}, {channels[1].begin() + 2, channels[1].end()}}, 3);
        wav->Finish();
    }
    // The writers are closed at the end of the inner block, so the file is complete before it is
    // read.
    const Sound s = ReadSound(dir / "a.wav");
    EXPECT_EQ(s.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(s.info.samplerate, 96000);
    ASSERT_EQ(s.info.channels, 2);
    ASSERT_EQ(s.info.frames, 8);
    const std::vector<double> left = {0.0, 0.25, 0.5, -0.75, 2.0, -1.5, 1e-3, 0.5};
    const std::vector<double> right = {1.0, -0.125, 0.5, -0.75, 2.0, 0.75, 0.0, -0.5};
    for (std::size_t i = 0; i < 8; ++i) {
        // The file holds 32-bit floats, so the expected values are rounded to float first (1e-3
        // has no exact float value); 2.0 and -1.5 must come back as written, not clipped.
        EXPECT_EQ(s.samples[2 * i], static_cast<float>(left[i])) << i;
        EXPECT_EQ(s.samples[2 * i + 1], static_cast<float>(right[i])) << i;
    }
    fs::remove_all(dir);
}
