// tarnwell-aliasing: measures what --oversample buys and costs. Renders steady
// notes through the Dirty channel with tarnwell-render at 1x, 2x, 4x and 8x and
// prints the non-harmonic energy against the harmonics, then the render speed
// of each factor as the tool's CPU time per output sample.
//   tarnwell-aliasing [path/to/tarnwell-render]
#include "Spectrum.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using render::measure::AnalyseNote;

namespace {

// This rate is used both to synthesise each note and to analyse the render's output.
constexpr double kRate = 44100.0;
constexpr int kFactors[] = {1, 2, 4, 8};

void WriteNote(const fs::path& path, double hz, double seconds)
{
    // For example, one second at 44.1 kHz gives 44100 frames.
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    // The frames are interleaved stereo doubles, written raw. The left channel carries a
    // 0.5-amplitude sine (about -6 dBFS) and the right channel stays 0.
    std::vector<double> interleaved(2 * frames);
    for (std::size_t i = 0; i < frames; ++i)
        interleaved[2 * i] = 0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(interleaved.data()),
               static_cast<std::streamsize>(interleaved.size() * sizeof(double)));
}

std::vector<double> ReadLeft(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Each stereo frame is two doubles, 16 bytes, and only the left double is kept. A trailing
    // partial frame is dropped.
    std::vector<double> left(bytes.size() / 16);
    for (std::size_t i = 0; i < left.size(); ++i) std::memcpy(&left[i], bytes.data() + 16 * i, sizeof(double));
    return left;
}

double ChildCpuSeconds()
{
    rusage usage{};
    // RUSAGE_CHILDREN accumulates over children that have been waited for, so the difference taken
    // around one system() call is that render's user plus system CPU time.
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Renders `in` into `out`; returns the CPU seconds it took.
double Render(const std::string& tool, const fs::path& in, const fs::path& out, double drive, int factor)
{
    const double before = ChildCpuSeconds();
    // Paths and the tool name are wrapped in single quotes for the shell.
    const std::string command = "'" + tool + "' -q --channel dirty --param Drive=" + std::to_string(drive) +
                                " --oversample " + std::to_string(factor) + " --raw-in '" + in.string() +
                                "' --raw-out '" + out.string() + "'";
    // Any nonzero status ends the whole program with status 1.
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "tarnwell-aliasing: failed: %s\n", command.c_str());
        std::exit(1);
    }
    return ChildCpuSeconds() - before;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string tool = argc > 1 ? argv[1] : TARNWELL_RENDER;
    const fs::path dir = fs::temp_directory_path() / ("tarnwell-aliasing-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path in = dir / "in.f64", out = dir / "out.f64";

    std::printf("Non-harmonic energy against the harmonics (dB), Dirty channel, 44.1 kHz, sine at -6 dBFS:\n\n");
    std::printf("| note            | Drive |    1x |    2x |    4x |    8x |\n");
    std::printf("|-----------------|-------|-------|-------|-------|-------|\n");
    const struct {
        const char* name;
        double hz;
    } notes[] = {{"A2, 110 Hz", 110.0}, {"E4, 330 Hz", 329.63}, {"E6, 1318 Hz", 1318.51}};
    for (const auto& note : notes) {
        WriteNote(in, note.hz, 1.0);
        for (const double drive : {0.5, 0.8, 1.0}) {
            std::printf("| %-15s | %5.1f |", note.name, drive);
            for (const int factor : kFactors) {
                Render(tool, in, out, drive, factor);
                // Each cell is the left channel's non-harmonic power against its harmonic power,
                // in dB, at that oversampling factor.
                std::printf(" %5.1f |", AnalyseNote(ReadLeft(out), kRate, note.hz).AliasingDb());
                std::fflush(stdout);
            }
            std::printf("\n");
        }
    }

    constexpr double kSeconds = 20.0;
    WriteNote(in, 1318.51, kSeconds);
    // This is 20 s × 44100 = 882000 output frames.
    const double frames = kSeconds * kRate;
    std::printf("\nRender speed, %.0f s of a note at Drive 0.8 (tool's CPU time, whole run), %u hardware threads:\n\n",
                kSeconds, std::thread::hardware_concurrency());
    std::printf("| factor | ns per output sample | times real time | cost against 1x |\n");
    std::printf("|--------|----------------------|-----------------|-----------------|\n");
    double base = 0.0;
    for (const int factor : kFactors) {
        const double cpu = Render(tool, in, out, 0.8, factor);
        // kFactors starts with 1, so `base` is set before any division uses it.
        if (factor == 1) base = cpu;
        // For example, 0.882 s of CPU gives 1000 ns per sample and about 23 times real time.
        std::printf("| %5dx | %20.0f | %15.0f | %14.1fx |\n", factor, cpu / frames * 1e9, kSeconds / cpu,
                    cpu / base);
        std::fflush(stdout);
    }
    fs::remove_all(dir);
    return 0;
}
