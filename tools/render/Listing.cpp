/*
 * Prints the tool's informational output to stdout: the help text followed by what a loaded
 * plug-in offers, the version strings of the tool and its libraries, and tables of presets and
 * parameters. Each printer builds its own PluginInstance from the library. The values shown are
 * the plug-in's own display texts and labels. PrintPresets steps that instance through every
 * program so each row shows that preset's values. Each table sizes its columns from its longest
 * name or range text before printing any row.
 */
#include "Listing.h"

#include "AudioFiles.h"
#include "Options.h"
#include "PngFile.h"
#include "Report.h"
#include "Resampler.h"
#include "Settings.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#ifndef TARNWELL_VERSION
// Used when the build defines no version, so --version still prints a line.
#define TARNWELL_VERSION "unknown"
#endif

namespace render {
namespace {

// "Tarnwell 1.3.0 by quillmark"
std::string ShortName(const PluginIdentity& id)
{
    // A missing effect name falls back to a placeholder, and " by vendor" is left out when the
    // vendor is empty.
    return (id.effectName.empty() ? std::string("(unnamed plug-in)") : id.effectName) + " " +
           FormatVersion(id.version) + (id.vendor.empty() ? "" : " by " + id.vendor);
}

std::string Shown(const PluginInstance& plugin, int index)
{
    // The plug-in's text for the current value, with its unit label after a space when there is
    // one: display "6.0" and label "dB" give "6.0 dB".
    std::string shown = plugin.ParamDisplay(index);
    if (const std::string label = plugin.ParamLabel(index); !label.empty()) shown += " " + label;
    return shown;
}

// "0 Dirty, 1 Clean, 2-15 Init": runs of one name in a row are joined.
std::string PresetSummary(const PluginInstance& plugin)
{
    std::string text;
    const int count = plugin.ProgramCount();
    for (int i = 0; i < count;) {
        const std::string name = plugin.ProgramName(i);
        // Only neighbouring programs merge. With 16 programs named Dirty, Clean, then Init
        // fourteen times, i=0 gives "0 Dirty", i=1 gives "1 Clean", and i=2 runs to last=15 for
        // "2-15 Init". A name that comes back later starts a new run.
        int last = i;
        while (last + 1 < count && plugin.ProgramName(last + 1) == name) ++last;
        if (!text.empty()) text += ", ";
        text += std::to_string(i);
        if (last > i) {
            text += '-';
            text += std::to_string(last);
        }
        text += ' ';
        text += name;
        i = last + 1;
    }
    // A plug-in with no programs prints "none".
    return text.empty() ? "none" : text;
}

std::size_t NameWidth(const PluginInstance& plugin)
{
    // The column is never narrower than four characters, even when every name is shorter.
    std::size_t width = 4;
    for (int i = 0; i < plugin.ParamCount(); ++i) width = std::max(width, plugin.ParamName(i).size());
    return width;
}

void PrintParamTable(PluginInstance& plugin, const char* indent)
{
    // Range texts are gathered in a first pass so their column can be padded to the longest one,
    // with a minimum of five characters.
    const int width = static_cast<int>(NameWidth(plugin));
    std::vector<std::string> ranges;
    std::size_t rangeWidth = 5;
    for (int i = 0; i < plugin.ParamCount(); ++i) {
        ranges.push_back(DescribeParamRange(plugin, i));
        rangeWidth = std::max(rangeWidth, ranges.back().size());
    }
    // Each row gives the index, the name padded to the widest name, the range padded to the widest
    // range, then the instance's current value.
    for (int i = 0; i < plugin.ParamCount(); ++i)
        std::printf("%s%2d  %-*s  %-*s  start-up %s\n", indent, i, width, plugin.ParamName(i).c_str(),
                    static_cast<int>(rangeWidth), ranges[static_cast<std::size_t>(i)].c_str(),
                    Shown(plugin, i).c_str());
}

const char* const kExamples = R"(Examples:
  re-amp a DI at 48 kHz to 24-bit:
      tarnwell-render --preset Clean --rate 48000 --bits 24 di.wav reamp.wav
  a sound of your own:
      tarnwell-render --preset Dirty --param Drive=0.8 --param High=0.6 di.wav out.wav
  through pipes, from and to sox:
      sox di.flac -t wav - | tarnwell-render --preset Clean - - | sox -t wav - reamp.flac
  a session: the tone saved in the DAW, a folder of DI tracks, 4x oversampled:
      tarnwell-render --load-preset lead.fxp --oversample 4 --bits 24 di/*.wav -o reamped
  a tone from a bank, and the tone saved for the DAW:
      tarnwell-render --load-preset amp.fxb --preset Lead --param Drive=0.7 --save-preset lead.fxp
  one channel of a stereo DI:
      tarnwell-render --input left stereo-di.wav out.wav
  a hot render kept from clipping:
      tarnwell-render --preset Clean --output-gain -6 --bits 24 di.wav out.wav
  the demo riff through both channels into demo/:
      tarnwell-render --demo-dir demo
  the presets, the parameters:
      tarnwell-render --list-presets
      tarnwell-render --list-params
  the panel as a picture:
      tarnwell-render --snapshot panel.png --preset Clean --param Drive=0.8
)";

} // namespace

void PrintHelp(const PluginLibrary* library, const std::string& problem)
{
    std::fputs(kUsage, stdout);
    std::printf("\n");
    // Without a library, the reason in `problem` stands in for the whole plug-in section.
    if (!library) {
        std::printf("Plug-in: none loaded (%s)\n\n", problem.c_str());
    } else {
        // A fresh instance, so the values in the table are the ones it holds as soon as it is
        // made.
        PluginInstance plugin(*library);
        std::printf("Plug-in: %s\n         %s\n", DescribePlugin(plugin.Identity()).c_str(),
                    library->Path().string().c_str());
        std::printf("Presets: %s\n", PresetSummary(plugin).c_str());
        std::printf("Parameters (--param NAME=VALUE, names and texts in any case):\n");
        PrintParamTable(plugin, "  ");
        std::printf("\n");
    }
    std::fputs(kExamples, stdout);
}

void PrintVersion()
{
    std::printf("%s %s\n", kTool, TARNWELL_VERSION);
    std::string libraries = SoundFileLibraryVersion();
    std::string resampler = ResamplerVersion();
    // Keeps only the text before " (", which drops a parenthesised suffix of the resampler's
    // version string.
    resampler = resampler.substr(0, resampler.find(" ("));
    // A comma goes in only when text already comes before it, so a library that reports no version
    // leaves no leading comma.
    libraries += (libraries.empty() || resampler.empty() ? "" : ", ") + resampler;
    libraries += (libraries.empty() ? "" : ", ") + PngLibraryVersion();
    std::printf("  with %s\n", libraries.c_str());
}

void PrintPresets(const PluginLibrary& library)
{
    PluginInstance plugin(library);
    const PluginIdentity id = plugin.Identity();
    std::printf("%s: %d presets\n", ShortName(id).c_str(), plugin.ProgramCount());
    std::size_t nameWidth = 4;
    for (int p = 0; p < plugin.ProgramCount(); ++p) nameWidth = std::max(nameWidth, plugin.ProgramName(p).size());
    for (int p = 0; p < plugin.ProgramCount(); ++p) {
        // Each program is loaded before its row is printed, so the values on that row are that
        // preset's.
        plugin.SetProgram(p);
        std::printf("  %2d  %-*s", p, static_cast<int>(nameWidth), plugin.ProgramName(p).c_str());
        for (int i = 0; i < plugin.ParamCount(); ++i)
            std::printf("  %s %s", plugin.ParamName(i).c_str(), Shown(plugin, i).c_str());
        std::printf("\n");
    }
}

void PrintParams(const PluginLibrary& library)
{
    PluginInstance plugin(library);
    std::printf("%s: %d parameters\n", ShortName(plugin.Identity()).c_str(), plugin.ParamCount());
    PrintParamTable(plugin, "  ");
}

} // namespace render
