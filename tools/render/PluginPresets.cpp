/*
 * Reads, applies and writes .fxp and .fxb preset files for a PluginInstance. ReadPresetFile caps
 * the size, reads the bytes whole and leaves their layout to ParsePresetFile. LoadPresetFile
 * checks the plug-in id, then either hands over the opaque chunk or sets parameter values, program
 * by program for a bank, and finally selects the file's current program. SavePresetFile builds a
 * PresetFile from the plug-in's chunk or its parameter values, encodes it and writes it through a
 * staged file, so the target is replaced only by a complete file.
 */
#include "PluginPresets.h"

#include "Failure.h"
#include "FileNames.h"
#include "StagedFile.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace render {
namespace {

// Far beyond any preset; a larger file is something else and is not read whole.
constexpr std::uintmax_t kMostPresetBytes = 64u << 20;

std::string ForPlugin(std::int32_t id) { return "the plug-in with id " + FormatUniqueID(id); }

// Reported as a usage error naming the file. It always throws, so callers never continue past it.
void Refuse(const std::filesystem::path& path, const std::string& why) { throw UsageError(Quoted(path) + " " + why); }

void SetParams(PluginInstance& plugin, const std::vector<float>& params)
{
    // Value i goes to parameter i. Callers compare the count with ParamCount before calling this.
    for (std::size_t i = 0; i < params.size(); ++i) plugin.SetParam(static_cast<int>(i), params[i]);
}

std::vector<float> CurrentParams(const PluginInstance& plugin)
{
    std::vector<float> params;
    for (int i = 0; i < plugin.ParamCount(); ++i) params.push_back(plugin.GetParam(i));
    return params;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, bool force)
{
    // The bytes go to a temporary file; the target is replaced only on Commit, so a throw leaves
    // it as it was.
    StagedFile staged(path, force);
    {
        std::ofstream out(staged.Temp(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing before the check makes a failed final flush count as a write failure.
        out.close();
        if (!out) throw Failure("cannot write " + Quoted(path));
    }
    staged.Commit();
}

} // namespace

bool IsPresetFileName(const std::filesystem::path& path)
{
    const std::string ext = LowerExtension(path);
    return ext == ".fxp" || ext == ".fxb";
}

PresetFile ReadPresetFile(const std::filesystem::path& path)
{
    std::error_code ec;
    // The size is checked before reading, so an oversized file is never loaded into memory.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) throw Failure("cannot read the preset file " + Quoted(path) + ": " + ec.message());
    if (size > kMostPresetBytes)
        Refuse(path, "is not a VST preset file: at " + std::to_string(size >> 20) + " MiB it is far too large");
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only bad() counts as failure; reaching the end of the file sets eof and fail as a normal
    // part of reading.
    if (in.bad()) throw Failure("cannot read the preset file " + Quoted(path));
    return ParsePresetFile(bytes, Quoted(path));
}

std::string DescribePresetFile(const PresetFile& file)
{
    const char* content = file.opaque ? "the plug-in's chunk" : "parameters";
    // Single-program files are described by their first program's name, so ParsePresetFile must
    // give at least one.
    if (!file.bank) return "program \"" + file.programs.front().name + "\", " + content;
    if (file.opaque) return std::string("bank, ") + content;
    return "bank of " + std::to_string(file.programs.size()) + " programs, " + content;
}

void LoadPresetFile(PluginInstance& plugin, const PresetFile& file, const std::filesystem::path& path)
{
    const PluginIdentity id = plugin.Identity();
    const std::string name = (id.effectName.empty() ? std::string("this plug-in") : id.effectName) + " (id " +
                             FormatUniqueID(id.uniqueID) + ")";
    // The id is checked before anything is changed in the plug-in.
    if (file.pluginId != id.uniqueID) Refuse(path, "is a preset for " + ForPlugin(file.pluginId) + ", not for " + name);

    if (file.opaque) {
        // The chunk call's flag means a program, so it is the opposite of bank.
        if (!plugin.SetChunk(file.chunk, !file.bank))
            Refuse(path, "holds a " + std::string(file.bank ? "bank" : "program") + " chunk that " + name +
                             " refuses");
        if (!file.bank) plugin.SetProgramName(file.programs.front().name);
        return;
    }

    // A file with no programs counts as zero parameters and is refused unless the plug-in has
    // none.
    const std::size_t params = file.programs.empty() ? 0 : file.programs.front().params.size();
    if (params != static_cast<std::size_t>(plugin.ParamCount()))
        Refuse(path, "holds " + std::to_string(params) + " parameters per program; " + name + " has " +
                         std::to_string(plugin.ParamCount()));
    if (!file.bank) {
        SetParams(plugin, file.programs.front().params);
        plugin.SetProgramName(file.programs.front().name);
        return;
    }
    // A bank may hold fewer programs than the plug-in; programs beyond the file's are left as they
    // were.
    if (file.programs.size() > static_cast<std::size_t>(plugin.ProgramCount()))
        Refuse(path, "is a bank of " + std::to_string(file.programs.size()) + " programs; " + name + " has " +
                         std::to_string(plugin.ProgramCount()));
    // Into each program in turn, as a host loads a bank into a plug-in that
    // keeps its programs' values itself.
    for (std::size_t p = 0; p < file.programs.size(); ++p) {
        plugin.SetProgram(static_cast<int>(p));
        SetParams(plugin, file.programs[p].params);
        plugin.SetProgramName(file.programs[p].name);
    }
    // The file's current program is selected only after every program has been filled.
    plugin.SetProgram(file.currentProgram);
}

void SavePresetFile(PluginInstance& plugin, const std::filesystem::path& path, bool force)
{
    const PluginIdentity id = plugin.Identity();
    PresetFile file;
    file.bank = LowerExtension(path) == ".fxb";
    file.opaque = plugin.UsesChunks();
    file.pluginId = id.uniqueID;
    file.pluginVersion = id.version;
    // A negative current program is stored as 0.
    file.currentProgram = file.bank ? std::max(0, plugin.CurrentProgram()) : 0;
    if (file.opaque) {
        file.chunk = plugin.GetChunk(!file.bank);
        if (file.chunk.empty())
            throw Failure("cannot save " + Quoted(path) + ": the plug-in gave no " +
                          (file.bank ? "bank" : "program") + " chunk");
        // The declared count is the number of programs for a bank and the number of parameters for
        // a single program.
        file.declaredCount = file.bank ? plugin.ProgramCount() : plugin.ParamCount();
        if (!file.bank) file.programs.push_back({plugin.CurrentProgramName(), {}});
    } else if (!file.bank) {
        file.programs.push_back({plugin.CurrentProgramName(), CurrentParams(plugin)});
    } else {
        // Walking the programs changes the current one, so it is restored afterwards, but only
        // when it is in range.
        const int current = plugin.CurrentProgram();
        for (int p = 0; p < plugin.ProgramCount(); ++p) {
            plugin.SetProgram(p);
            file.programs.push_back({plugin.CurrentProgramName(), CurrentParams(plugin)});
        }
        if (current >= 0 && current < plugin.ProgramCount()) plugin.SetProgram(current);
    }
    WriteBytes(path, EncodePresetFile(file), force);
}

} // namespace render
