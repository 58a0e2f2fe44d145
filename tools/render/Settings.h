#pragma once
// What the command line asks of the plug-in's parameters, and applying it.
#include "PluginHost.h"

#include <optional>
#include <string>
#include <vector>

namespace render {

struct Settings {
    std::optional<std::string> preset; // index or name
    std::vector<std::pair<std::string, float>> params; // name, normalised value
    std::optional<float> channel;      // normalised "Channel"
};

// Preset, then parameters, then channel: later settings override what a preset set.
void ApplySettings(PluginInstance& plugin, const Settings& settings);

} // namespace render
