#pragma once
// What the tool tells the user while it works: status lines (which --quiet
// silences) and warnings, all on stderr so that stdout can carry audio.
#include "PluginHost.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace render {

inline constexpr const char* kTool = "tarnwell-render";

void SetQuiet(bool quiet);
bool IsQuiet();
void Status(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Warn(const std::string& message);

// "Tarnwell 1.3.0 by quillmark (id Tnwl, 2 in / 2 out, 5 parameters, 16 presets)"
std::string DescribePlugin(const PluginIdentity& id);
void ReportIdentity(const PluginIdentity& id, const std::filesystem::path& library);
// What is loaded: the preset (or that none was) and every parameter's value.
void ReportSettings(const PluginInstance& plugin, std::optional<int> preset);

// A bar on stderr for a render still running after a second, when stderr is a
// terminal and the tool is not quiet.
class ProgressBar {
public:
    // `total` frames, or none when the length is not known (no bar then).
    explicit ProgressBar(std::int64_t total);
    ~ProgressBar() { Clear(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    // Removes the bar, so whatever is printed next starts on a clean line.
    void Clear();
    void operator()(std::int64_t done);

private:
    std::int64_t total_;
    bool enabled_;
    std::chrono::steady_clock::time_point start_;
    int lastPercent_ = -1;
    bool drawn_ = false;
};

} // namespace render
