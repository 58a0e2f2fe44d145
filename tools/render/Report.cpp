/*
 * Writes the tool's messages to standard error: status lines that a quiet flag suppresses,
 * warnings that always print, a one-line plug-in description, the loaded preset with each
 * parameter's value, and a text progress bar. The quiet flag is file-wide state set by SetQuiet.
 * ProgressBar reads it once, when it is constructed, so SetQuiet has to be called before the bar
 * is created.
 */
#include "Report.h"

#include "System.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace render {
namespace {
bool quietMode = false;
} // namespace

void SetQuiet(bool quiet) { quietMode = quiet; }
bool IsQuiet() { return quietMode; }

void Status(const char* format, ...)
{
    if (quietMode) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

// Warnings ignore quiet mode.
void Warn(const std::string& message) { std::fprintf(stderr, "%s: warning: %s\n", kTool, message.c_str()); }

std::string DescribePlugin(const PluginIdentity& id)
{
    char text[512];
    // snprintf cuts a description longer than 511 characters short instead of writing past the
    // buffer.
    std::snprintf(text, sizeof text, "%s %s by %s (id %s, %d in / %d out, %d parameters, %d presets)",
                  id.effectName.empty() ? "(unnamed plug-in)" : id.effectName.c_str(),
                  FormatVersion(id.version).c_str(), id.vendor.empty() ? "(unknown vendor)" : id.vendor.c_str(),
                  FormatUniqueID(id.uniqueID).c_str(), id.numInputs, id.numOutputs, id.numParams, id.numPrograms);
    return text;
}

void ReportIdentity(const PluginIdentity& id, const std::filesystem::path& library)
{
    Status("%s\n", DescribePlugin(id).c_str());
    Status("  library  %s\n", library.string().c_str());
}

void ReportSettings(const PluginInstance& plugin, std::optional<int> preset)
{
    if (preset) Status("  preset   %d \"%s\"\n", *preset, plugin.ProgramName(*preset).c_str());
    else if (plugin.ProgramCount() > 0) Status("  preset   none loaded: the plug-in's start-up values\n");
    // The name column is at least 8 wide, or one wider than the longest name, so a value always
    // has a space before it. With the names "Gain" and "Presence" it is 9.
    std::size_t width = 8;
    for (int i = 0; i < plugin.ParamCount(); ++i) width = std::max(width, plugin.ParamName(i).size() + 1);
    for (int i = 0; i < plugin.ParamCount(); ++i) {
        std::string shown = plugin.ParamDisplay(i);
        if (const std::string label = plugin.ParamLabel(i); !label.empty()) shown += " " + label;
        Status("  %-*s %.4f  %s\n", static_cast<int>(width), plugin.ParamName(i).c_str(),
               static_cast<double>(plugin.GetParam(i)), shown.c_str());
    }
}

// The bar is drawn only when not quiet, with a positive total and stderr a terminal. A positive
// total also keeps the later division by total_ from being a division by zero.
ProgressBar::ProgressBar(std::int64_t total)
    : total_(total), enabled_(!quietMode && total > 0 && IsTerminal(stderr)), start_(std::chrono::steady_clock::now())
{}

void ProgressBar::Clear()
{
    // Blanks 40 columns and returns to the start of the line; the drawn bar, with its brackets and
    // percentage, takes 37.
    if (drawn_) std::fprintf(stderr, "\r%*s\r", 40, "");
    drawn_ = false;
}

void ProgressBar::operator()(std::int64_t done)
{
    if (!enabled_) return;
    // A short render finishes before a bar could tell anything.
    if (!drawn_ && std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
    // Capped at 100. For example, done 250 of total 1000 gives 25 percent, which fills 7 of the 30
    // cells.
    const int percent = static_cast<int>(std::min<std::int64_t>(100, done * 100 / total_));
    // Redraws only when the whole percentage changes.
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    constexpr int width = 30;
    const int filled = percent * width / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(width - filled), '-').c_str(), percent);
    std::fflush(stderr);
    drawn_ = true;
}

} // namespace render
