#pragma once
// What the command line asks of the plug-in's preset and parameters, and
// applying it: names and texts as the plug-in shows them, any case.
#include "PluginHost.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace render {

struct ParamRequest {
    std::string name;
    std::string value;
    // A normalised 0..1 value as hosts send it, instead of the parameter's own
    // units or texts.
    bool normalized = false;
};

struct Settings {
    std::optional<std::filesystem::path> presetFile; // a host's .fxp or .fxb, loaded first
    std::optional<std::string> preset;  // index or name; within a loaded bank
    std::vector<ParamRequest> params;   // in command-line order
    std::optional<std::string> channel; // the "Channel" parameter's text, applied last
};

// "NAME=VALUE" as given to `option`; a usage error without a name or '='.
ParamRequest ParseParamRequest(const std::string& option, const std::string& text, bool normalized);

// Preset file, preset, then parameters, then channel: later settings override
// what a preset set. Unknown names and values are usage errors that list what
// there is, and so are preset files that do not fit. Returns the preset loaded,
// if any: after a preset file, the plug-in's current program.
std::optional<int> ApplySettings(PluginInstance& plugin, const Settings& settings);

// The preset index for an index or a name.
int FindPreset(PluginInstance& plugin, const std::string& text);

// The distinct texts a parameter shows when it shows few and not all numbers
// ("Clean", "Dirty"), in the order of its range; empty for a continuous one.
// The parameter keeps its value.
std::vector<std::string> ParamChoices(PluginInstance& plugin, int index);
// "0.000 to 1.000" or "Clean, Dirty".
std::string DescribeParamRange(PluginInstance& plugin, int index);
// The normalised value that makes the parameter show `text`: one of its texts,
// or a number in its own units. The parameter keeps its value.
float ResolveParamValue(PluginInstance& plugin, int index, const std::string& text);

bool EqualsIgnoringCase(const std::string& a, const std::string& b);

} // namespace render
