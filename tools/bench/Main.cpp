// tarnwell-bench: the plug-in's cost through the VST 2 host path.
//
//   tarnwell-bench [options] [Google Benchmark flags]   timings, then a summary
//   tarnwell-bench --editor [Google Benchmark flags]    the editor's timings alone
//   tarnwell-bench --check-alloc [options]              heap allocations while processing
//                                                       (must be 0) and floating-point flags
//   tarnwell-bench --callgrind-run[=SECONDS] [options]  a short fixed run to profile under
//                                                       valgrind --tool=callgrind
// Options:
//   --module=PATH   plug-in module to load with dlopen (default: the one built with
//                   this program; environment TARNWELL_BENCH_MODULE)
//   --peer=PATH     peer plug-in for scale (environment TARNWELL_BENCH_PEER)
#include "Bench.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

#ifndef TARNWELL_BENCH_MODULE_PATH
#define TARNWELL_BENCH_MODULE_PATH ""
#endif
#ifndef TARNWELL_BENCH_PEER_PATH
#define TARNWELL_BENCH_PEER_PATH "/usr/lib/vst/ZamTube-vst.so"
#endif

std::string FromEnvironment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

bool TakeValue(const char* arg, const char* prefix, std::string& out)
{
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(arg, prefix, n) != 0) return false;
    out = arg + n;
    return true;
}

void Usage()
{
    std::puts(
        "usage: tarnwell-bench [--module=PATH] [--peer=PATH] [Google Benchmark flags]\n"
        "       tarnwell-bench --editor [Google Benchmark flags]\n"
        "       tarnwell-bench --check-alloc [--module=PATH]\n"
        "       tarnwell-bench --callgrind-run[=SECONDS]\n"
        "Timings of the plug-in through the VST 2 host path at 44100 Hz, 512-frame blocks,\n"
        "then a summary, the editor's figures included (decoding the panel's images, a\n"
        "full-panel redraw, one knob from a parameter change to the pixels, the four images\n"
        "made at 150 % from the 2x set; --editor runs those alone). --check-alloc counts\n"
        "heap allocations while processing (exit 1 if any); --callgrind-run processes\n"
        "SECONDS (default 2) of Dirty then Clean for valgrind --tool=callgrind (see\n"
        "callgrind.sh beside the sources).");
}

} // namespace

int main(int argc, char** argv)
{
    bench::Options options;
    options.modulePath = FromEnvironment("TARNWELL_BENCH_MODULE", TARNWELL_BENCH_MODULE_PATH);
    options.peerPath = FromEnvironment("TARNWELL_BENCH_PEER", TARNWELL_BENCH_PEER_PATH);

    enum class Mode { Timings, Checks, Callgrind } mode = Mode::Timings;
    // Our own options are taken out; the rest goes to Google Benchmark.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string value;
        if (TakeValue(argv[i], "--module=", options.modulePath) || TakeValue(argv[i], "--peer=", options.peerPath)) {
            continue;
        } else if (std::strcmp(argv[i], "--editor") == 0) {
            options.editorOnly = true;
        } else if (std::strcmp(argv[i], "--check-alloc") == 0) {
            mode = Mode::Checks;
        } else if (std::strcmp(argv[i], "--callgrind-run") == 0) {
            mode = Mode::Callgrind;
        } else if (TakeValue(argv[i], "--callgrind-run=", value)) {
            mode = Mode::Callgrind;
            char* end = nullptr;
            options.callgrindSeconds = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != '\0' || !(options.callgrindSeconds > 0.0) ||
                options.callgrindSeconds > 600.0) {
                std::fprintf(stderr, "tarnwell-bench: --callgrind-run wants seconds in (0, 600], not '%s'\n",
                             value.c_str());
                return 2;
            }
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage();
            return 0;
        } else {
            rest.push_back(argv[i]);
        }
    }

    switch (mode) {
    case Mode::Checks: return bench::RunChecks(options);
    case Mode::Callgrind: return bench::RunCallgrind(options);
    case Mode::Timings: break;
    }
    int restCount = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    return bench::RunBenchmarks(restCount, rest.data(), options);
}
