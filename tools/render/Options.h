#pragma once
// The command line of tarnwell-render.
#include "OutputFile.h"
#include "Render.h"
#include "SampleFormat.h"
#include "Settings.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace render {

inline constexpr int kDefaultRate = 44100;
inline constexpr int kDefaultBlock = 512;

enum class Action { Render, Help, Version, ListPresets, ListParams };

struct Options {
    Action action = Action::Render;
    std::optional<std::filesystem::path> plugin;
    Settings settings;
    std::optional<std::filesystem::path> snapshot;
    bool about = false;
    double scale = 1.0; // the snapshot's
    std::optional<int> rate;      // the render's rate; the input is converted to it
    std::optional<int> inputRate; // the rate the input is taken to have, whatever its header says
    int block = kDefaultBlock;
    bool doublePrecision = false;
    std::optional<SampleFormat> bits;
    ChannelMode channels = ChannelMode::Auto;
    std::string type; // output container for stdout
    InputMode input = InputMode::Sum;
    bool inputChosen = false;
    double inputGainDb = 0.0;
    double outputGainDb = 0.0;
    bool force = false;
    bool quiet = false;
    std::optional<std::filesystem::path> rawIn, rawOut, demoDir;
    std::optional<std::filesystem::path> savePreset; // .fxp or .fxb
    int oversample = 1;                              // 1, 2, 4 or 8
    std::optional<std::filesystem::path> outputDir;  // render every positional IN into it
    std::vector<std::string> positional;
};

// Throws a usage error for anything it cannot take.
Options ParseOptions(int argc, char** argv);

// The option summary of --help.
extern const char* const kUsage;

} // namespace render
