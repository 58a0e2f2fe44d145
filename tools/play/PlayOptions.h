#pragma once
// The command line of tarnwell-play.
#include "Settings.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace play {

struct PlayOptions {
    bool help = false;
    bool version = false;
    std::optional<std::filesystem::path> plugin;
    render::Settings settings;
    bool gui = true;
    bool fresh = false;
    // Connections: the first physical ports unless told otherwise.
    bool connect = true;
    std::optional<std::string> input;
    std::vector<std::string> outputs; // one or two port names
};

// Throws a usage error (render::Failure with the usage exit code) for anything it
// cannot take.
PlayOptions ParsePlayOptions(int argc, char** argv);

extern const char* const kPlayUsage;

} // namespace play
