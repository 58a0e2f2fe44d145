#pragma once
// Shared pieces of the benchmark program: what is measured and how it is fed.
#include "Signals.h"
#include "VstHost.h"

#include <memory>
#include <string>
#include <vector>

namespace bench {

// The plug-in's parameters as a host sees them.
constexpr int LevelParameter = 0;
constexpr int DriveParameter = 1;
constexpr int LowParameter = 2;
constexpr int HighParameter = 3;
constexpr int ChannelParameter = 4;
constexpr float CleanChannel = 0.0f;
constexpr float DirtyChannel = 1.0f;

constexpr double GuitarSeconds = 4.0;
constexpr double GuitarPeakDb = -12.0;
// Quiet playing: the Dirty channel's clippers stay in their linear part, as in silence.
constexpr double QuietGuitarPeakDb = -60.0;
constexpr double BurstSeconds = 1.0;
constexpr double SilenceSeconds = 8.0;

struct Options {
    std::string modulePath; // the built plug-in module, loaded with dlopen
    std::string peerPath;   // the peer plug-in for scale
    double callgrindSeconds = 2.0;
    bool editorOnly = false; // the editor's figures alone
};

// The three ways in: the plug-in linked into this program (its entry point called
// directly), the same plug-in's module through dlopen, and the peer through dlopen.
struct Targets {
    EntryProc linkedIn = nullptr;
    std::unique_ptr<PluginModule> module;
    std::unique_ptr<PluginModule> peer;
    std::string moduleProblem; // why the module is not there, empty when it is
    std::string peerProblem;
};

Targets LoadTargets(const Options& options);
// The entry point of the plug-in linked into this program.
EntryProc LinkedInEntry();

// The precomputed inputs, built once on first use.
const std::vector<float>& GuitarInput();
const std::vector<float>& QuietGuitarInput();
const std::vector<float>& BurstInput();

// Plays a signal into an effect block by block, starting over at its end. Every
// input channel reads its own copy, as with a host's separate channel buffers.
class SignalFeed {
public:
    SignalFeed(const std::vector<float>& signal, int channels);
    void Next(HostedEffect& effect);
    // The whole signal once, from the current position.
    void PlayAll(HostedEffect& effect);
    int Blocks() const { return static_cast<int>(copies.front().size() / BlockSize); }

private:
    std::vector<std::vector<float>> copies;
    std::vector<const float*> pointers;
    std::size_t position = 0;
};

// Exact digital silence, one block per input channel.
class SilenceFeed {
public:
    explicit SilenceFeed(int channels);
    void Next(HostedEffect& effect) { effect.Process(pointers.data(), static_cast<int>(pointers.size()), BlockSize); }

private:
    std::vector<float> zeros;
    std::vector<const float*> pointers;
};

// Runs `blocks` blocks and says what is wrong with the output, if anything
// (non-finite samples, or nothing but silence when `expectSound`).
std::string OutputProblem(HostedEffect& effect, SignalFeed& feed, int blocks, bool expectSound);

// The SSE status flags that processing raised in the silence after a 0 dBFS burst,
// as text: denormal operands and underflow show arithmetic on subnormal numbers.
std::string FloatingPointFlagsInSilence(EntryProc entry, float channel);

int RunBenchmarks(int argc, char** argv, const Options& options);
int RunChecks(const Options& options);
int RunCallgrind(const Options& options);

} // namespace bench
