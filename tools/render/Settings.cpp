#include "Settings.h"

#include "Failure.h"

#include <algorithm>
#include <charconv>

namespace render {

void ApplySettings(PluginInstance& plugin, const Settings& settings)
{
    if (settings.preset) {
        const std::string& p = *settings.preset;
        int index = -1;
        if (std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), index);
            if (ec != std::errc() || index >= plugin.ProgramCount())
                throw Failure("preset " + p + " does not exist: the plug-in has " +
                              std::to_string(plugin.ProgramCount()) + " presets");
        } else {
            const auto found = plugin.FindProgram(p);
            if (!found) {
                std::string names;
                for (int i = 0; i < plugin.ProgramCount(); ++i) {
                    const std::string n = plugin.ProgramName(i);
                    if (names.find("\"" + n + "\"") == std::string::npos)
                        names += (names.empty() ? "" : ", ") + ("\"" + n + "\"");
                }
                throw Failure("no preset named \"" + p + "\" (presets: " + (names.empty() ? "none" : names) + ")");
            }
            index = *found;
        }
        plugin.SetProgram(index);
    }
    const auto paramNames = [&] {
        std::string names;
        for (int i = 0; i < plugin.ParamCount(); ++i) names += (i ? ", " : "") + ("\"" + plugin.ParamName(i) + "\"");
        return names.empty() ? std::string("none") : names;
    };
    for (const auto& [name, value] : settings.params) {
        const auto index = plugin.FindParam(name);
        if (!index) throw Failure("no parameter named \"" + name + "\" (parameters: " + paramNames() + ")");
        plugin.SetParam(*index, value);
    }
    if (settings.channel) {
        const auto index = plugin.FindParam("Channel");
        if (!index) throw Failure("--channel: the plug-in has no \"Channel\" parameter (parameters: " + paramNames() + ")");
        plugin.SetParam(*index, *settings.channel);
    }
}

} // namespace render
