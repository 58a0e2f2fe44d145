/*
 * Finds the three ways in to the plug-in and feeds effects their input. LoadTargets pairs the
 * linked-in entry point with the module and the peer loaded by path, and leaves a reason string
 * where one cannot be had. The input signals are built once, on first call, and then shared.
 * SignalFeed keeps one copy per channel and a read position that wraps, while SilenceFeed points
 * every channel at one block of zeros. OutputProblem drives a feed through an effect and scans
 * every output sample.
 */
#include "Bench.h"
#include "VstEntry.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace bench {

EntryProc LinkedInEntry() { return &VSTPluginMain; }

Targets LoadTargets(const Options& options)
{
    Targets targets;
    targets.linkedIn = LinkedInEntry();

    auto load = [](const std::string& path, const char* what, std::unique_ptr<PluginModule>& module,
                   std::string& problem) {
        struct stat info {};
        if (path.empty()) {
            problem = std::string("no path for ") + what;
        } else if (stat(path.c_str(), &info) != 0) {
            problem = path + " is absent";
        } else {
            module = std::make_unique<PluginModule>(path);
            if (!module->Loaded()) {
                problem = module->Error();
                // A failed module is dropped, so a non-null module pointer always means a loaded
                // one, and the caller only needs to test the pointer.
                module.reset();
            }
        }
    };
    load(options.modulePath, "the plug-in module", targets.module, targets.moduleProblem);
    load(options.peerPath, "the peer plug-in", targets.peer, targets.peerProblem);
    return targets;
}

const std::vector<float>& GuitarInput()
{
    static const std::vector<float> signal = GuitarSignal(GuitarSeconds, GuitarPeakDb);
    return signal;
}

const std::vector<float>& QuietGuitarInput()
{
    static const std::vector<float> signal = GuitarSignal(GuitarSeconds, QuietGuitarPeakDb);
    return signal;
}

const std::vector<float>& BurstInput()
{
    static const std::vector<float> signal = NoiseBurst(BurstSeconds);
    return signal;
}

SignalFeed::SignalFeed(const std::vector<float>& signal, int channels)
    : copies(static_cast<std::size_t>(std::max(1, channels)), signal), pointers(copies.size())
{
}

void SignalFeed::Next(HostedEffect& effect)
{
    // Wraps before a block would run past the end, so a tail shorter than BlockSize is never
    // played. With 1000 samples and 256-frame blocks, reads start at 0, 256 and 512; then 768 +
    // 256 > 1000 sends the position back to 0.
    if (position + BlockSize > copies.front().size()) position = 0;
    for (std::size_t c = 0; c < copies.size(); ++c) pointers[c] = copies[c].data() + position;
    effect.Process(pointers.data(), static_cast<int>(pointers.size()), BlockSize);
    position += BlockSize;
}

void SignalFeed::PlayAll(HostedEffect& effect)
{
    // Blocks() counts whole blocks only. Starting mid-signal, the wrap in Next splits this pass
    // between the tail and the start.
    for (int b = 0; b < Blocks(); ++b) Next(effect);
}

SilenceFeed::SilenceFeed(int channels)
    : zeros(BlockSize, 0.0f), pointers(static_cast<std::size_t>(std::max(1, channels)), nullptr)
{
    // The effect gets const pointers, so one zero block serves every channel.
    for (const float*& p : pointers) p = zeros.data();
}

std::string OutputProblem(HostedEffect& effect, SignalFeed& feed, int blocks, bool expectSound)
{
    bool sound = false;
    for (int b = 0; b < blocks; ++b) {
        feed.Next(effect);
        for (int c = 0; c < effect.Outputs(); ++c) {
            const float* out = effect.Output(c);
            for (int i = 0; i < BlockSize; ++i) {
                if (!std::isfinite(out[i])) return "non-finite output";
                sound = sound || out[i] != 0.0f;
            }
        }
    }
    // Tested after the loop, because with no outputs the loop reads nothing; the feed has still
    // advanced by `blocks` blocks.
    if (effect.Outputs() == 0) return "the effect has no outputs";
    if (expectSound && !sound) return "silent output for a sounding input";
    return {};
}

} // namespace bench
