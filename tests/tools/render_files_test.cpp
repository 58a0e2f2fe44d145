// tarnwell-render with damaged, protected and piped files, and interrupted.
#include "RenderToolTest.h"

#include <fcntl.h>
#include <signal.h>

#include <chrono>
#include <thread>

namespace {

// A 16-bit mono WAV of `frames` frames, and its bytes.
std::string MakeWav(const fs::path& path, std::size_t frames, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
{
    // Returns the file's bytes so that tests can cut or patch them.
    WriteSound(path, MonoSine(frames, 0.4, 0.05), 1, 44100, format);
    return Slurp(path);
}

void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

void PutLE32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    // Writes the least significant byte first: 0x7FFFF000 at offset 40 becomes the bytes 00 F0 FF
    // 7F.
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

} // namespace

TEST_F(RenderTool, InputsShorterThanTheirHeaderAreRenderedWithAWarning)
{
    const std::string wav = MakeWav(Path("full.wav"), 44100);
    const std::string aiff = MakeWav(Path("full.aiff"), 44100, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    const std::string flac = MakeWav(Path("full.flac"), 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    // 20000 bytes hold 9978 two-byte frames, since 20000 less 9978 * 2 leaves 44 bytes of header.
    Put(Path("cut.wav"), wav.substr(0, 20000));
    Put(Path("cut.aiff"), aiff.substr(0, 20000));
    // A third of a compressed FLAC has no exact frame count, hence frames 0 in its case.
    Put(Path("cut.flac"), flac.substr(0, flac.size() / 3));
    // What sox writes into a pipe: a WAV whose data size says "unknown".
    std::string streamed = wav;
    // Only the two size fields change and every sample stays, so this case expects all 44100
    // frames and no warning.
    PutLE32(streamed, 4, 0x7FFFF024);
    PutLE32(streamed, 40, 0x7FFFF000);
    Put(Path("streamed.wav"), streamed);

    struct Case {
        std::string args;
        std::string input;
        std::string warning; // empty: none
        long frames;         // frames rendered; 0: fewer than the whole file, more than none
    };
    const Case cases[] = {
        {"full.wav out.wav", "", "", 44100},
        {"cut.wav out.wav", "", "'cut.wav' ends early: its header promises 44100 frames (1.000 s), it holds 9978",
         9978},
        {"- out.wav", "cut.wav", "stdin ends early: its header promises 44100 frames", 9978},
        {"cut.aiff out.wav", "", "'cut.aiff' ends early: its header promises 44100 frames", 0},
        {"cut.flac out.wav", "", "'cut.flac' ends early: its header promises 44100 frames", 0},
        {"- out.wav", "streamed.wav", "", 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args + " < " + c.input);
        const Result r = Run(kFixture + "-q " + c.args, c.input);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        if (c.warning.empty()) EXPECT_EQ(r.err, "");
        else EXPECT_EQ(r.err.rfind("tarnwell-render: warning: " + c.warning, 0), 0u) << r.err;
        const Sound s = ReadSound(Path("out.wav"));
        if (c.frames > 0) EXPECT_EQ(s.info.frames, c.frames);
        else EXPECT_TRUE(s.info.frames > 1000 && s.info.frames < 44100) << s.info.frames;
    }
}

TEST_F(RenderTool, ReadOnlyOutputIsKeptUnlessForced)
{
    MakeWav(Path("in.wav"), 1000);
    const std::string old = "an earlier render\n";
    Put(Path("out.wav"), old);
    // Owner, group and others may only read the file.
    fs::permissions(Path("out.wav"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const Result refused = Run(kFixture + "-q in.wav out.wav");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "tarnwell-render: error: 'out.wav' is read-only; pass --force to replace it\n");
    EXPECT_EQ(Slurp(Path("out.wav")), old);
    // The refused run leaves no staging file beside the output.
    EXPECT_FALSE(fs::exists(Path("out.wav.partial")));

    const Result forced = Run(kFixture + "-q --force in.wav out.wav");
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(ReadSound(Path("out.wav")).info.frames, 1000);
}

TEST_F(RenderTool, InterruptRemovesTheUnfinishedFileAndKeepsTheOldOne)
{
    const std::string old = "the previous take\n";
    // Exit codes as shells report the signals: 128 + the signal's number.
    for (const auto& [signal, code] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(signal);
        Put(Path("out.f64"), old);
        int feed[2];
        ASSERT_EQ(pipe(feed), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // In the child, stdin becomes the pipe's read end and stderr goes to the file. The _exit
        // codes 99 and 98 mark a failed chdir or a failed exec.
        if (child == 0) {
            dup2(feed[0], 0);
            close(feed[0]);
            close(feed[1]);
            const int err = open(Path("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            if (chdir(dir_.c_str()) != 0) _exit(99);
            execl(RENDER_TOOL, RENDER_TOOL, "--plugin", FIXTURE_PLUGIN, "-q", "--raw-in", "-", "--raw-out", "out.f64",
                  static_cast<char*>(nullptr));
            _exit(98);
        }
        // The parent keeps only the write end open. The tool therefore never sees the end of its
        // input and waits for more.
        close(feed[0]);
        // Some audio, then the input stays open: the render waits for more.
        const std::vector<double> audio = StereoSignal(4096);
        ASSERT_EQ(write(feed[1], audio.data(), audio.size() * sizeof(double)),
                  static_cast<ssize_t>(audio.size() * sizeof(double)));
        // Polls for up to ten seconds for the staging file, which shows that writing has begun.
        // The extra 100 ms lets the tool settle into waiting before the signal arrives.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(Path("out.f64.partial")) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(Path("out.f64.partial")));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        // The pipe is closed only after waitpid, so the input stays open until the tool has ended.
        close(feed[1]);
        // The tool must catch the signal and exit on its own, so WIFEXITED holds; SIGINT is 2,
        // giving 128 + 2 = 130.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), code);
        EXPECT_FALSE(fs::exists(Path("out.f64.partial")));
        EXPECT_EQ(Slurp(Path("out.f64")), old);
        EXPECT_TRUE(Contains(Slurp(Path("stderr.txt")), "interrupted"));
    }
}

TEST_F(RenderTool, StdinAndStdoutCarryWhatFilesCarry)
{
    MakeWav(Path("in.wav"), 3000);
    MakeWav(Path("in.flac"), 3000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    WriteRaw(Path("in.f64"), StereoSignal(777));
    const std::string options = kFixture + "-q --preset Clean ";
    // The reference outputs come from named files, and each piped case must reproduce their bytes
    // exactly.
    ASSERT_EQ(Run(options + "in.wav file.wav").exitCode, 0);
    ASSERT_EQ(Run(options + "in.flac file.flac").exitCode, 0);
    ASSERT_EQ(Run(options + "--raw-in in.f64 --raw-out file.f64").exitCode, 0);
    const std::string wav = Slurp(Path("file.wav"));

    struct Case {
        std::string args;
        std::string input;
        std::string expected; // the bytes written, to out.wav or stdout
    };
    const Case cases[] = {
        {"- out.wav", "in.wav", wav},
        {"in.wav -", "", wav},
        {"- -", "in.wav", wav},
        {"--type FLAC in.flac -", "", Slurp(Path("file.flac"))},
        {"--raw-in - --raw-out -", "in.f64", Slurp(Path("file.f64"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args + " < " + c.input);
        // Removing out.wav first keeps a file from an earlier case from passing.
        fs::remove(Path("out.wav"));
        const Result r = Run(options + c.args, c.input);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // Every case that writes to stdout ends in "-"; the others write out.wav.
        const bool toStdout = c.args.back() == '-';
        // Compared as a bool, so a mismatch prints no binary bytes.
        EXPECT_TRUE((toStdout ? r.out : Slurp(Path("out.wav"))) == c.expected);
    }
    // A FLAC on stdin is read whole, so it decodes like the file.
    const Result flac = Run(options + "- out.wav", "in.flac");
    ASSERT_EQ(flac.exitCode, 0) << flac.err;
    EXPECT_EQ(ReadSound(Path("out.wav")).samples, ReadSound(Path("file.wav")).samples);
}

TEST_F(RenderTool, StdoutIsStagedInTheTemporaryFolderAndLeavesNothingThere)
{
    MakeWav(Path("in.wav"), 3000);
    fs::create_directories(Path("tmp"));
    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved ? saved : "";
    // std::system's shell inherits this environment, so the tool stages its stdout in the test's
    // own tmp.
    setenv("TMPDIR", Path("tmp").c_str(), 1);
    const Result done = Run(kFixture + "-q in.wav -");
    // Gain=9 is outside the 0.00 to 2.00 range that --list-params reports, so this run fails with
    // exit 2 and writes nothing.
    const Result failed = Run(kFixture + "-q --param Gain=9 in.wav -");
    if (saved) setenv("TMPDIR", savedValue.c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_EQ(done.exitCode, 0) << done.err;
    // 3000 mono 16-bit frames are 6000 bytes of samples, so more than that means a whole file,
    // header included, reached stdout.
    EXPECT_GT(done.out.size(), 6000u);
    EXPECT_EQ(failed.exitCode, 2);
    EXPECT_EQ(failed.out, "");
    // An empty folder shows that the staging file was removed after both the successful and the
    // failed run.
    EXPECT_TRUE(fs::is_empty(Path("tmp")));
}
