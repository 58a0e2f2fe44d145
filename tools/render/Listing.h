#pragma once
// The tool's answers about itself and the plug-in: --help, --version,
// --list-presets and --list-params, printed to stdout.
#include "PluginHost.h"

#include <filesystem>
#include <string>

namespace render {

// The usage text, then what the plug-in at `library` offers; `problem` says why
// no plug-in could be loaded, when none was.
void PrintHelp(const PluginLibrary* library, const std::string& problem);
void PrintVersion();
void PrintPresets(const PluginLibrary& library);
void PrintParams(const PluginLibrary& library);

} // namespace render
