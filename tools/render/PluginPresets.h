#pragma once
// A host's preset files (.fxp, .fxb) read into a plug-in instance and written
// from one, as a host's "load preset" and "save preset" commands do.
#include "PluginHost.h"
#include "PresetFile.h"

#include <filesystem>
#include <optional>
#include <string>

namespace render {

// The file read and checked; throws a usage error (exit code 2) for anything
// that is not a whole preset container, and a failure when it cannot be read.
PresetFile ReadPresetFile(const std::filesystem::path& path);

// Gives the plug-in the tone of `file` (read from `path`): a chunk through the
// plug-in's own state loading, parameters through the parameters, a bank into
// the plug-in's programs with its current program selected. Throws a usage
// error when the file is for another plug-in, does not fit this one, or the
// plug-in refuses its chunk.
void LoadPresetFile(PluginInstance& plugin, const PresetFile& file, const std::filesystem::path& path);
// "bank of 16 programs, parameters" and the like.
std::string DescribePresetFile(const PresetFile& file);

// Writes the plug-in's current program (.fxp) or its bank (.fxb) as a host
// would save it: as the plug-in's chunk when it keeps its state in chunks,
// else as parameters, which every host loads for such a plug-in. Writing a
// bank visits every program and returns to the current one.
void SavePresetFile(PluginInstance& plugin, const std::filesystem::path& path, bool force);

// True for names ending in .fxp or .fxb, any case.
bool IsPresetFileName(const std::filesystem::path& path);

} // namespace render
