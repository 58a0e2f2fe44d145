// tarnwell-play: the Tarnwell amplifier live, as a JACK client with the panel in
// a window of its own, keeping its settings from one run to the next.
#include "Failure.h"
#include "JackAmp.h"
#include "PanelWindow.h"
#include "PlayOptions.h"
#include "PluginHost.h"
#include "Settings.h"
#include "StateFile.h"
#include "StopSignals.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace play;
using render::Failure;

namespace {

// How often the main loop looks at signals, the server and the status.
constexpr int kLoopMilliseconds = 50;
// Status lines that differ from the last one only in their xrun count are printed at most this
// often; see the check in Play.
constexpr auto kXrunReportInterval = std::chrono::seconds(1);

void Say(const std::string& text) { std::fprintf(stderr, "tarnwell-play: %s\n", text.c_str()); }

// Beside the program, in the build tree it was built in, where this build put
// the plug-in, then where scripts/install.sh puts it.
fs::path FindPlugin()
{
    std::error_code ec;
    // If /proc/self/exe cannot be read, ec is set and the two candidates beside the program are
    // left out; the same ec is then reused by is_regular_file, where an error just counts as not
    // found.
    const fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    std::vector<fs::path> candidates;
    if (!ec) candidates = {dir / "Tarnwell.so", dir / ".." / ".." / "vst" / "Tarnwell.so"};
#ifdef TARNWELL_PLUGIN
    candidates.emplace_back(TARNWELL_PLUGIN);
#endif
    if (const char* home = std::getenv("HOME"); home && *home) candidates.push_back(fs::path(home) / ".vst" / "Tarnwell.so");
    std::string tried;
    for (const fs::path& p : candidates) {
        if (fs::is_regular_file(p, ec)) return p.lexically_normal();
        tried += (tried.empty() ? "" : ", ") + p.lexically_normal().string();
    }
    // The message lists every path tried, in the order searched, joined with commas.
    throw Failure("no plug-in found (looked for " + tried + "); name one with --plugin PATH");
}

std::string Describe(const AudioStatus& s)
{
    char head[96];
    // For 48000 Hz and 256 frames this gives 5.3 ms; a zero rate prints 0.0 instead of dividing by
    // zero.
    std::snprintf(head, sizeof head, "%" PRIu32 " Hz, %" PRIu32 " frames per period (%.1f ms)", s.rate, s.period,
                  s.rate ? 1000.0 * s.period / s.rate : 0.0);
    return std::string(head) + "; in <- " + s.input + "; " + s.outputs + "; xruns " + std::to_string(s.xruns);
}

// The state of the last run, unless it is damaged: then it is reported and set aside.
void LoadSavedState(const StateFile& file, render::PluginInstance& plugin)
{
    StateFile::Reading reading = file.Read();
    if (reading.found == StateFile::Found::State) {
        vsthost::Instance& vst = plugin.VstInstance();
        // An out-of-range program index is ignored rather than treated as damage, and the chunk is
        // still tried.
        if (reading.state.program >= 0 && reading.state.program < plugin.ProgramCount())
            plugin.SetProgram(reading.state.program);
        if (vst.SetChunk(reading.state.chunk, false)) {
            Say("settings of the last run loaded from " + file.Path().string());
            return;
        }
        // A chunk the plug-in rejects falls through to the damaged path below, so it is set aside
        // like a file that failed its own checks.
        reading.problem = "the plug-in did not take it";
    }
    // No file at all is silent: the run starts from the plug-in's start-up values.
    if (reading.found == StateFile::Found::Nothing) return;
    const fs::path aside = file.SetAside();
    Say("the saved settings in " + file.Path().string() + " are damaged (" + reading.problem +
        "), so the start-up values are used; the file is kept as " + aside.string());
}

void SaveState(const StateFile& file, render::PluginInstance& plugin)
{
    SavedState state;
    state.program = plugin.CurrentProgram();
    state.chunk = plugin.VstInstance().GetChunk(false);
    // Throwing here means Write is never reached, so the previous file stays as it was.
    if (state.chunk.empty()) throw Failure("the plug-in gave no state to save");
    file.Write(state);
}

int Play(const PlayOptions& options)
{
    // Locals are destroyed in reverse order, so amp goes before plugin and plugin before library.
    const render::PluginLibrary library(options.plugin ? *options.plugin : FindPlugin());
    render::PluginInstance plugin(library);
    JackAmp amp(plugin);
    amp.StartPlugin();

    const fs::path statePath = StateFile::DefaultPath();
    std::optional<StateFile> stateFile;
    if (statePath.empty()) Say("neither XDG_CONFIG_HOME nor HOME is set: the settings will not be kept");
    else stateFile.emplace(statePath, plugin.Identity().uniqueID);
    // --fresh skips only the loading: stateFile still exists, so the settings are saved at exit
    // and replace the old file.
    if (stateFile && !options.fresh) LoadSavedState(*stateFile, plugin);
    // Applied after the saved state, so settings given on the command line win over those of the
    // last run.
    render::ApplySettings(plugin, options.settings);

    Connections connections;
    connections.automatic = options.connect;
    connections.input = options.input.value_or("");
    connections.outputs = options.outputs;
    amp.Activate(connections);
    for (const std::string& warning : amp.Warnings()) Say("warning: " + warning);

    // Constructed in either mode; it is opened only with options.gui, and Close below is called in
    // both cases.
    PanelWindow window(plugin.VstInstance());
    if (options.gui && !window.Open())
        throw Failure(window.Problem() + "; without a screen, run tarnwell-play --no-gui");

    std::optional<AudioStatus> shown;
    auto shownAt = std::chrono::steady_clock::now();
    std::string ending;
    for (;;) {
        if (const AudioStatus now = amp.Status(); !amp.ServerGone() && now != shown) {
            // A new rate, period or connection at once; a run of xruns at most once a second.
            const auto clock = std::chrono::steady_clock::now();
            // Example: only xruns changed, 3 to 4. before takes 4, so it equals now and the line
            // waits until a second has passed since the last one; shown is not updated meanwhile,
            // so the change is printed once the second is up. A new rate, period or connection
            // makes before differ and prints at once.
            AudioStatus before = shown.value_or(AudioStatus{});
            before.xruns = now.xruns;
            if (!shown || before != now || clock - shownAt >= kXrunReportInterval) {
                Say(Describe(now));
                shown = now;
                shownAt = clock;
            }
        }
        // A signal leaves ending empty, so the run ends with status 0; only a lost server or a
        // failed save gives 1.
        if (StopRequested()) break;
        if (amp.ServerGone()) {
            const std::string reason = amp.ServerGoneReason();
            ending = "the JACK server went away" + (reason.empty() ? std::string() : " (" + reason + ")");
            break;
        }
        if (options.gui) {
            // Run returning false ends the loop like a signal, with no message and status 0.
            if (!window.Run(kLoopMilliseconds)) break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(kLoopMilliseconds));
        }
    }
    window.Close();

    // Saved before leaving the server, which may hang up on a client that is gone.
    std::string saved;
    if (stateFile) {
        try {
            SaveState(*stateFile, plugin);
            saved = "settings saved to " + stateFile->Path().string();
        } catch (const Failure& failure) {
            saved = std::string("the settings could not be saved: ") + failure.what();
            // A save failure becomes the ending only when nothing else ended the run, so the
            // status is 1 in either case.
            if (ending.empty()) ending = saved;
        }
    }
    amp.Close();
    plugin.Stop();
    // When the save failure is itself the ending it is printed once; otherwise a lost server and
    // the save result share one line.
    if (!ending.empty() && ending != saved) Say(ending + (saved.empty() ? "" : "; " + saved));
    else if (!saved.empty()) Say(saved);
    return ending.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const PlayOptions options = ParsePlayOptions(argc, argv);
        if (options.help) {
            std::fputs(kPlayUsage, stdout);
            return 0;
        }
        if (options.version) {
            std::printf("tarnwell-play %s (JACK %s)\n", TARNWELL_VERSION, jack_get_version_string());
            return 0;
        }
        // Installed only after --help and --version are handled, and before any JACK or plug-in
        // work begins.
        InstallStopSignals();
        return Play(options);
    } catch (const Failure& failure) {
        // Usage failures print their text bare, all others get the error: prefix; the Failure's
        // exit code becomes the program's.
        Say(std::string(failure.ExitCode() == Failure::Usage ? "" : "error: ") + failure.what());
        return failure.ExitCode();
    }
}
