#include "Render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace render {

double RenderStats::PeakDb() const
{
    return peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

double RenderStats::RmsDb() const
{
    if (frames <= 0 || sumOfSquares <= 0.0) return -std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(sumOfSquares / (2.0 * static_cast<double>(frames)));
}

std::string FormatDb(double db)
{
    if (!std::isfinite(db)) return db < 0 ? "-inf" : "inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", db);
    return text;
}

RenderStats Render(PluginInstance& plugin, AudioSource& source, AudioSink& sink, int blockSize,
                   const std::function<void(std::int64_t)>& progress)
{
    const auto block = static_cast<std::size_t>(blockSize);
    std::vector<std::vector<double>> in(2, std::vector<double>(block, 0.0));
    std::vector<std::vector<double>> out(2, std::vector<double>(block, 0.0));
    const bool clips = sink.Clips();
    const bool mono = source.Channels() == 1;
    RenderStats stats;

    for (;;) {
        const std::size_t frames = source.Read(in, block);
        if (frames == 0) break;
        // A mono source leaves the second input silent; the plug-in sums its inputs.
        if (mono) std::fill_n(in[1].begin(), frames, 0.0);
        plugin.Process(in, out, static_cast<int>(frames));
        for (auto& channel : out) {
            for (std::size_t i = 0; i < frames; ++i) {
                double& v = channel[i];
                if (!std::isfinite(v)) {
                    v = 0.0;
                    ++stats.nonFinite;
                }
                const double magnitude = std::abs(v);
                stats.peak = std::max(stats.peak, magnitude);
                stats.sumOfSquares += v * v;
                if (clips && magnitude > 1.0) ++stats.clipped;
            }
        }
        sink.Write(out, frames);
        stats.frames += static_cast<std::int64_t>(frames);
        if (progress) progress(stats.frames);
    }
    return stats;
}

} // namespace render
