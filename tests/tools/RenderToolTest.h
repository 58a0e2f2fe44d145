/*
 * Shared scaffolding for the render tool's command-line tests. The RenderTool fixture gives each
 * test its own temporary folder, runs the tool there through the shell, and returns its exit code
 * together with stdout and stderr, which it reads back from files. Sound files are written and
 * read through libsndfile, raw audio is bare native doubles, and two generators make the test
 * signals. SetUp must run before Path or Run, because both build on the folder it creates. A
 * failing test leaves that folder behind for inspection.
 */
#pragma once
// Running tarnwell-render as a user runs it: in a fresh folder per test, with its
// exit code and both output streams captured; and small generated sound files.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// exitCode is the status the shell exited with, or -1 when it did not exit normally, as decided at
// the end of Run.
struct Result {
    int exitCode;
    std::string out, err;
};

// Reads the whole file as bytes; a missing file gives an empty string, because the stream then
// yields no characters.
inline std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RenderTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id plus the suite and test names keep concurrent test processes, and the
        // tests within one, in separate folders.
        dir_ = fs::temp_directory_path() /
               ("tarnwell-render-" + std::to_string(getpid()) + "-" + test->test_suite_name() + "-" + test->name());
        // Clears a folder that an earlier failed run of the same name left behind, so every test
        // starts empty.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        // Only a passing test removes its folder.
        if (!HasFailure()) fs::remove_all(dir_);
    }

    fs::path Path(const std::string& name) const { return dir_ / name; }

    // `args` as a shell would take them, in the test's folder; stdin from
    // `input` (a file in the folder) or empty.
    Result Run(const std::string& args, const std::string& input = "") const
    {
        // Both streams go to files in the test folder and are read back after the tool ends, so
        // these two names are taken in every folder.
        const fs::path out = Path("stdout.txt"), err = Path("stderr.txt");
        const std::string in = input.empty() ? std::string("/dev/null") : Path(input).string();
        // `args` is pasted unquoted, so the shell splits it and callers quote paths themselves, as
        // kFixture does. The leading cd makes relative names in `args` resolve inside the test
        // folder.
        const std::string command = "cd '" + dir_.string() + "' && '" RENDER_TOOL "' " + args + " >'" + out.string() +
                                    "' 2>'" + err.string() + "' <'" + in + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
    }

    fs::path dir_;
};

// The trailing space lets tests append further options directly.
inline const std::string kFixture = "--plugin '" FIXTURE_PLUGIN "' ";

inline void WriteRaw(const fs::path& path, const std::vector<double>& interleaved, std::size_t extraBytes = 0)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(interleaved.data()),
              static_cast<std::streamsize>(interleaved.size() * sizeof(double)));
    // The zero bytes give a tail that does not fill a whole sample when extraBytes is below eight.
    for (std::size_t i = 0; i < extraBytes; ++i) out.put('\0');
}

inline std::vector<double> ReadRaw(const fs::path& path)
{
    const std::string bytes = Slurp(path);
    // Integer division drops a partial trailing sample: 8 doubles plus 3 extra bytes read back as
    // 8 values.
    std::vector<double> v(bytes.size() / sizeof(double));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(double));
    return v;
}

inline void WriteSound(const fs::path& path, const std::vector<double>& interleaved, int channels, int rate, int format)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    // Turns off the peak chunk, which libsndfile otherwise adds to float files.
    sf_command(f, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Frames are values divided by channels, so 4000 interleaved stereo values write 2000 frames.
    sf_writef_double(f, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / channels));
    sf_close(f);
}

struct Sound {
    SF_INFO info{};
    std::vector<double> samples; // interleaved
    // libsndfile scales integers to the full 32-bit range, so 24-bit full scale reads as
    // 0x7FFFFF00 and 16-bit codes step by 65536.
    std::vector<int> ints;       // the same, as left-aligned 32-bit integers
};

inline Sound ReadSound(const fs::path& path)
{
    Sound s;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &s.info);
    if (!f) {
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return s;
    }
    const auto n = static_cast<std::size_t>(s.info.frames * s.info.channels);
    s.samples.resize(n);
    s.ints.resize(n);
    sf_readf_double(f, s.samples.data(), s.info.frames);
    // Rewinds and reads the same frames a second time as integers, so both vectors describe one
    // file.
    sf_seek(f, 0, SEEK_SET);
    sf_readf_int(f, s.ints.data(), s.info.frames);
    sf_close(f);
    return s;
}

// A stereo test signal with unrelated channels, well inside full scale.
inline std::vector<double> StereoSignal(std::size_t frames)
{
    std::vector<double> v(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        // Peaks of 0.4 and 0.3 keep even the plain sum of both channels below 0.7.
        v[2 * i] = 0.4 * std::sin(0.05 * static_cast<double>(i));
        v[2 * i + 1] = 0.3 * std::cos(0.031 * static_cast<double>(i) + 1.0);
    }
    return v;
}

inline std::vector<double> MonoSine(std::size_t frames, double amplitude, double step)
{
    std::vector<double> v(frames);
    // `step` is in radians per frame: 2 * pi * 1000 / 48000 gives a 1 kHz tone at 48 kHz.
    for (std::size_t i = 0; i < frames; ++i) v[i] = amplitude * std::sin(step * static_cast<double>(i));
    return v;
}
