// tarnwell-render IN... -o DIR: many files in one run.
#include "RenderToolTest.h"

namespace {

void MakeInputs(const fs::path& dir)
{
    fs::create_directories(dir);
    WriteSound(dir / "a.wav", MonoSine(3000, 0.4, 0.05), 1, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    WriteSound(dir / "b.wav", StereoSignal(2000), 2, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    std::ofstream(dir / "bad.wav") << "not a sound file";
}

} // namespace

TEST_F(RenderTool, ManyFilesRenderIntoAFolderAndOneBadFileFailsAlone)
{
    MakeInputs(Path("di"));
    const Result r = Run(kFixture + "--preset Clean di/a.wav di/bad.wav di/b.wav -o out");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Contains(r.err, "[1/3] 'di/a.wav' -> 'out/a.wav'  0.068 s")) << r.err;
    EXPECT_TRUE(Contains(r.err, "tarnwell-render: error: [2/3] 'di/bad.wav': ")) << r.err;
    EXPECT_TRUE(Contains(r.err, "[3/3] 'di/b.wav' -> 'out/b.wav'")) << r.err;
    EXPECT_TRUE(Contains(r.err, "rendered 2 of 3 files into 'out'; failed: 'di/bad.wav'\n")) << r.err;
    EXPECT_FALSE(fs::exists(Path("out/bad.wav")));
    // Each as a render of its own would make it.
    for (const char* name : {"a.wav", "b.wav"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Run(kFixture + "-q --preset Clean di/" + name + " alone.wav").exitCode, 0);
        EXPECT_EQ(Slurp(Path("out") / name), Slurp(Path("alone.wav")));
    }

    // Earlier renders are kept unless --force.
    std::ofstream(Path("out/a.wav")) << "an earlier take";
    const Result again = Run(kFixture + "-q di/a.wav -o out");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(Contains(again.err, "'out/a.wav' exists; pass --force to replace it")) << again.err;
    EXPECT_EQ(Slurp(Path("out/a.wav")), "an earlier take");
    EXPECT_EQ(Run(kFixture + "-q --force di/a.wav -o out").exitCode, 0);
    EXPECT_NE(Slurp(Path("out/a.wav")), "an earlier take");
}

TEST_F(RenderTool, FolderRendersRefuseCollisionsAndWrongCommandLines)
{
    MakeInputs(Path("di"));
    MakeInputs(Path("more"));
    // Two inputs of one name would overwrite each other.
    const Result twice = Run(kFixture + "-q di/a.wav more/a.wav -o out");
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_TRUE(Contains(twice.err, "[2/2] 'more/a.wav': its output 'out/a.wav' is already taken by 'di/a.wav'"))
        << twice.err;
    EXPECT_TRUE(fs::exists(Path("out/a.wav")));

    // Into the input's own folder: the input is never the output.
    const Result own = Run(kFixture + "-q --force di/a.wav -o di");
    EXPECT_EQ(own.exitCode, 1);
    EXPECT_TRUE(Contains(own.err, "would be the input file itself")) << own.err;

    // --type names the outputs.
    ASSERT_EQ(Run(kFixture + "-q --type flac di/a.wav di/b.wav -o flac").exitCode, 0);
    EXPECT_EQ(ReadSound(Path("flac/a.flac")).info.frames, 3000);
    EXPECT_EQ(ReadSound(Path("flac/b.flac")).info.samplerate, 48000);

    // What is wrong for every file stops the run before the first.
    struct Case {
        std::string args, message;
    };
    const Case cases[] = {
        {"--param Nope=1 di/a.wav -o none", "no parameter named \"Nope\""},
        {"-o none", "give at least one IN"},
        {"--raw-in x.f64 di/a.wav -o none", "-o DIR renders sound files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(kFixture + c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        EXPECT_FALSE(fs::exists(Path("none/a.wav")));
    }
}
