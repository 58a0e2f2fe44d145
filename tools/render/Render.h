#pragma once
// The render loop: source -> plug-in -> output, block by block.
#include "AudioFiles.h"
#include "OutputFile.h"
#include "PluginHost.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace render {

// What a stereo source feeds the plug-in's two inputs.
enum class InputMode {
    Sum,   // left and right to the two inputs, which the amplifier sums
    Left,  // left to the first input, silence to the second
    Right, // right to the first input, silence to the second
};

struct RenderSetup {
    int rate = 44100; // of the source and the output
    // The plug-in runs at `oversample` times `rate`, between band-limited
    // conversions up and back; the output keeps the source's length.
    int oversample = 1;
    int blockSize = 512;
    InputMode input = InputMode::Sum;
    double inputGain = 1.0; // linear factors
    double outputGain = 1.0;
};

struct RenderStats {
    std::int64_t frames = 0;
    double peak = 0.0;          // largest magnitude over both output channels
    double sumOfSquares = 0.0;  // over both output channels
    std::int64_t nonFinite = 0; // NaN or infinite samples from the plug-in, written as 0
    // Of the stereo input as it reaches the plug-in, after the input gain.
    int inputChannels = 0;
    double inputEnergy[2] = {0.0, 0.0};
    double summedEnergy = 0.0; // of left + right

    double PeakDb() const;
    double RmsDb() const;
    // How far below the louder of the two input channels their sum lies, in dB
    // (about -6 for a centred signal, far more for channels that cancel). None
    // for mono input or silence.
    std::optional<double> SumLossDb() const;
};

// "-3.21" or "-inf".
std::string FormatDb(double db);
double DbToGain(double db);

// Processes the whole source through an instance started at `setup.rate` times
// `setup.oversample`, in blocks of at most `setup.blockSize` frames, and writes
// the result; `progress` gets the frames written after each block. The output
// is not committed here.
RenderStats Render(PluginInstance& plugin, AudioSource& source, OutputFile& output, const RenderSetup& setup,
                   const std::function<void(std::int64_t)>& progress);

} // namespace render
