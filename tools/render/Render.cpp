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

std::optional<double> RenderStats::SumLossDb() const
{
    const double louder = std::max(inputEnergy[0], inputEnergy[1]);
    if (inputChannels != 2 || louder <= 0.0) return std::nullopt;
    if (summedEnergy <= 0.0) return -std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(summedEnergy / louder);
}

std::string FormatDb(double db)
{
    if (!std::isfinite(db)) return db < 0 ? "-inf" : "inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", db);
    return text;
}

double DbToGain(double db) { return std::pow(10.0, db / 20.0); }

RenderStats Render(PluginInstance& plugin, AudioSource& source, OutputFile& output, const RenderSetup& setup,
                   const std::function<void(std::int64_t)>& progress)
{
    const auto block = static_cast<std::size_t>(setup.blockSize);
    std::vector<std::vector<double>> read(2, std::vector<double>(block, 0.0));
    std::vector<std::vector<double>> in(2, std::vector<double>(block, 0.0));
    std::vector<std::vector<double>> out(2, std::vector<double>(block, 0.0));
    const bool stereo = source.Channels() == 2;
    RenderStats stats;
    stats.inputChannels = source.Channels();

    for (;;) {
        const std::size_t frames = source.Read(read, block);
        if (frames == 0) break;
        const double g = setup.inputGain;
        if (stereo) {
            for (std::size_t i = 0; i < frames; ++i) {
                const double l = read[0][i] * g, r = read[1][i] * g;
                stats.inputEnergy[0] += l * l;
                stats.inputEnergy[1] += r * r;
                stats.summedEnergy += (l + r) * (l + r);
            }
        }
        // Mono input, or one channel taken, feeds the first input and leaves
        // the second silent; the plug-in sums its inputs.
        const std::size_t first = stereo && setup.input == InputMode::Right ? 1 : 0;
        for (std::size_t i = 0; i < frames; ++i) in[0][i] = read[first][i] * g;
        if (stereo && setup.input == InputMode::Sum)
            for (std::size_t i = 0; i < frames; ++i) in[1][i] = read[1][i] * g;
        else std::fill_n(in[1].begin(), frames, 0.0);

        plugin.Process(in, out, static_cast<int>(frames));
        for (auto& channel : out) {
            for (std::size_t i = 0; i < frames; ++i) {
                double& v = channel[i];
                if (!std::isfinite(v)) {
                    v = 0.0;
                    ++stats.nonFinite;
                }
                v *= setup.outputGain;
                const double magnitude = std::abs(v);
                stats.peak = std::max(stats.peak, magnitude);
                stats.sumOfSquares += v * v;
            }
        }
        output.Write(out, frames);
        stats.frames += static_cast<std::int64_t>(frames);
        if (progress) progress(stats.frames);
    }
    return stats;
}

} // namespace render
