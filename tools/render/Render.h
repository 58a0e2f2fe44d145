#pragma once
// The render loop: source -> plug-in -> sink, block by block.
#include "AudioFiles.h"
#include "PluginHost.h"

#include <cstdint>
#include <functional>

namespace render {

struct RenderStats {
    std::int64_t frames = 0;
    double peak = 0.0;          // largest magnitude over both output channels
    double sumOfSquares = 0.0;  // over both output channels
    std::int64_t nonFinite = 0; // NaN or infinite samples from the plug-in, written as 0
    std::int64_t clipped = 0;   // samples beyond full scale in a format that clips them

    double PeakDb() const;
    double RmsDb() const;
};

// "-3.21" or "-inf".
std::string FormatDb(double db);

// Processes the whole source through a started instance in blocks of at most
// `blockSize` frames and writes the stereo result; `progress` gets the frames done
// after each block. The sink is not committed here.
RenderStats Render(PluginInstance& plugin, AudioSource& source, AudioSink& sink, int blockSize,
                   const std::function<void(std::int64_t)>& progress);

} // namespace render
