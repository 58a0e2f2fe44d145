#pragma once
// The amplifier's panel drawn headless into a PNG: the plug-in linked into this
// program, its own image resources, its panel description and the editor's own
// draw pass, with no window.
#include "Settings.h"

#include <filesystem>

namespace render {

struct SnapshotRequest {
    std::filesystem::path out;
    Settings settings;
    bool about = false; // the about panel shown over the grille
    bool force = false; // replace a read-only file
    double scale = 1.0; // device pixels per panel pixel
};

// What was drawn, for the report.
struct SnapshotResult {
    int width = 0;
    int height = 0;
    std::optional<int> preset; // the preset loaded, if any
};

SnapshotResult WritePanelSnapshot(const SnapshotRequest& request, PluginInstance& plugin);

// The plug-in linked into this program, as the snapshot draws it.
vsthost::EntryProc LinkedInEntry();

} // namespace render
