// tarnwell-render: renders audio files, or a built-in demo riff, through a VST 2
// plug-in from the command line.
#include "AudioFiles.h"
#include "DemoPhrase.h"
#include "Failure.h"
#include "FileNames.h"
#include "PluginHost.h"
#include "PanelSnapshot.h"
#include "Render.h"
#include "Settings.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace render;

namespace {

constexpr const char* kTool = "tarnwell-render";
constexpr int kDefaultRate = 44100;
constexpr int kDefaultBlock = 512;
constexpr int kMaxBlock = 1 << 20;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 1000000;

#ifdef _WIN32
constexpr const char* kPluginFile = "Tarnwell.dll";
#else
constexpr const char* kPluginFile = "Tarnwell.so";
#endif

const char* const kHelp = R"(usage: tarnwell-render [options] [IN OUT]

Renders IN through the Tarnwell VST 2 plug-in (or another one) into OUT.
Without IN and OUT it renders the built-in demo riff: the dry guitar into
demo-di.wav and the same riff through the presets "Clean" and "Dirty" into
demo-clean.wav and demo-dirty.wav.

options:
  --plugin PATH        plug-in library (default: the Tarnwell plug-in of this build)
  --preset N|NAME      select a preset by index or by name (case-insensitive)
  --param NAME=VALUE   set a parameter to a normalised value 0..1 (repeatable)
  --channel clean|dirty  set the "Channel" parameter (0 or 1)
  --rate R             sample rate the plug-in runs at (default: the input's;
                       44100 for raw input and the demo); the audio is not
                       resampled, OUT is marked with this rate
  --block N            frames per processing call (default 512)
  --double             process in double precision
  --raw-in FILE        read interleaved little-endian float64 stereo instead of IN
  --raw-out FILE       write interleaved little-endian float64 stereo instead of OUT
  --demo-dir DIR       folder for the demo's files (default: out)
  --snapshot FILE.png  draw the plug-in's panel, headless, at the settings of
                       --preset, --param and --channel into an RGB PNG
  --about              with --snapshot: show the about panel
  -h, --help           show this text

Sound files: any format libsndfile reads; OUT's extension picks the format:
.wav float 32-bit, .flac 24-bit, .aif/.aiff 24-bit.
)";

struct Options {
    std::optional<fs::path> plugin;
    Settings settings;
    std::optional<fs::path> snapshot;
    bool about = false;
    std::optional<int> rate;
    int block = kDefaultBlock;
    bool doublePrecision = false;
    std::optional<fs::path> rawIn, rawOut, demoDir;
    std::vector<std::string> positional;
    bool help = false;
};

void Warn(const std::string& message)
{
    std::fflush(stdout); // keeps the order when both streams go to one file
    std::fprintf(stderr, "%s: warning: %s\n", kTool, message.c_str());
}

int ParseInt(const std::string& option, const std::string& text, int low, int high)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw UsageError(option + " wants a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not '" + text + "'");
    return value;
}

float ParseNormalized(const std::string& what, const std::string& text)
{
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !(value >= 0.0 && value <= 1.0))
        throw UsageError(what + " wants a normalised value from 0 to 1, not '" + text + "'");
    return static_cast<float>(value);
}

Options ParseOptions(int argc, char** argv)
{
    Options o;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            o.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            o.help = true;
            continue;
        }
        if (arg == "--double") {
            o.doublePrecision = true;
            continue;
        }
        if (arg == "--about") {
            o.about = true;
            continue;
        }
        // Options with a value, as "--opt VALUE" or "--opt=VALUE".
        std::string name = arg, value;
        bool haveValue = false;
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            haveValue = true;
        }
        static const char* const withValue[] = {"--plugin", "--preset",  "--param",   "--channel", "--rate",
                                                "--block",  "--raw-in", "--raw-out", "--demo-dir", "--snapshot"};
        if (std::find_if(std::begin(withValue), std::end(withValue), [&](const char* n) { return name == n; }) ==
            std::end(withValue))
            throw UsageError("unknown option '" + name + "' (see --help)");
        if (!haveValue) {
            if (i + 1 >= argc) throw UsageError(name + " needs a value (see --help)");
            value = argv[++i];
        }

        if (name == "--plugin") {
            o.plugin = value;
        } else if (name == "--preset") {
            if (value.empty()) throw UsageError("--preset needs an index or a name");
            o.settings.preset = value;
        } else if (name == "--param") {
            const auto eq = value.find('=');
            if (eq == std::string::npos || eq == 0)
                throw UsageError("--param wants NAME=VALUE, not '" + value + "'");
            o.settings.params.emplace_back(value.substr(0, eq),
                                  ParseNormalized("--param " + value.substr(0, eq), value.substr(eq + 1)));
        } else if (name == "--channel") {
            if (value == "clean")
                o.settings.channel = 0.0f;
            else if (value == "dirty")
                o.settings.channel = 1.0f;
            else
                throw UsageError("--channel wants 'clean' or 'dirty', not '" + value + "'");
        } else if (name == "--rate") {
            o.rate = ParseInt(name, value, kMinRate, kMaxRate);
        } else if (name == "--block") {
            o.block = ParseInt(name, value, 1, kMaxBlock);
        } else if (name == "--raw-in") {
            o.rawIn = value;
        } else if (name == "--raw-out") {
            o.rawOut = value;
        } else if (name == "--demo-dir") {
            o.demoDir = value;
        } else if (name == "--snapshot") {
            if (value.empty()) throw UsageError("--snapshot needs a file name");
            o.snapshot = value;
        }
    }
    return o;
}

// ---------------------------------------------------------------- plug-in path

fs::path ExecutableDirectory(const char* argv0)
{
#ifdef _WIN32
    char buffer[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    if (n > 0 && n < sizeof buffer) return fs::path(std::string(buffer, n)).parent_path();
#else
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.parent_path();
#endif
    std::error_code ec2;
    return fs::absolute(argv0, ec2).parent_path();
}

// Beside the executable (an installed or copied tool), the build tree's plug-in
// folder seen from <build>/tools or <build>/tools/render, then the path this build
// was configured with.
fs::path FindDefaultPlugin(const char* argv0)
{
    const fs::path dir = ExecutableDirectory(argv0);
    std::vector<fs::path> candidates = {dir / kPluginFile, dir / ".." / "vst" / kPluginFile,
                                        dir / ".." / ".." / "vst" / kPluginFile};
#ifdef TARNWELL_PLUGIN
    candidates.emplace_back(TARNWELL_PLUGIN);
#endif
    std::string tried;
    for (const fs::path& p : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.lexically_normal();
        tried += (tried.empty() ? "" : ", ") + p.lexically_normal().string();
    }
    throw Failure("no plug-in found (looked for " + tried + "); name one with --plugin PATH");
}

// ---------------------------------------------------------------- printing

bool ShowProgress(std::int64_t frames, int rate)
{
#ifdef _WIN32
    const bool terminal = _isatty(_fileno(stderr)) != 0;
#else
    const bool terminal = isatty(fileno(stderr)) != 0;
#endif
    return terminal && frames > 2 * static_cast<std::int64_t>(rate);
}

class ProgressBar {
public:
    ProgressBar(std::int64_t total, bool enabled) : total_(total), enabled_(enabled && total > 0) {}
    ~ProgressBar() { Clear(); }
    // Removes the bar, so whatever is printed next starts on a clean line.
    void Clear()
    {
        if (drawn_) std::fprintf(stderr, "\r%*s\r", 40, "");
        drawn_ = false;
    }
    void operator()(std::int64_t done)
    {
        if (!enabled_) return;
        const int percent = static_cast<int>(std::min<std::int64_t>(100, done * 100 / total_));
        if (percent == lastPercent_) return;
        lastPercent_ = percent;
        constexpr int width = 30;
        const int filled = percent * width / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(width - filled), '-').c_str(), percent);
        std::fflush(stderr);
        drawn_ = true;
    }

private:
    std::int64_t total_;
    bool enabled_;
    int lastPercent_ = -1;
    bool drawn_ = false;
};

void PrintIdentity(const PluginIdentity& id, const fs::path& library)
{
    std::printf("%s %s by %s (id %s, %d in / %d out, %d parameters, %d presets)\n",
                id.effectName.empty() ? "(unnamed plug-in)" : id.effectName.c_str(), FormatVersion(id.version).c_str(),
                id.vendor.empty() ? "(unknown vendor)" : id.vendor.c_str(), FormatUniqueID(id.uniqueID).c_str(),
                id.numInputs, id.numOutputs, id.numParams, id.numPrograms);
    std::printf("  library  %s\n", library.string().c_str());
}

void PrintSettings(const PluginInstance& plugin)
{
    if (plugin.ProgramCount() > 0)
        std::printf("  preset   %d \"%s\"\n", plugin.CurrentProgram(), plugin.CurrentProgramName().c_str());
    std::size_t width = 8;
    for (int i = 0; i < plugin.ParamCount(); ++i) width = std::max(width, plugin.ParamName(i).size() + 1);
    for (int i = 0; i < plugin.ParamCount(); ++i) {
        std::string shown = plugin.ParamDisplay(i);
        if (const std::string label = plugin.ParamLabel(i); !label.empty()) shown += " " + label;
        std::printf("  %-*s %.4f  %s\n", static_cast<int>(width), plugin.ParamName(i).c_str(),
                    static_cast<double>(plugin.GetParam(i)), shown.c_str());
    }
}

void PrintSummary(const RenderStats& stats, int rate, const fs::path& out, const AudioSink& sink, bool soundFile)
{
    std::printf("  output   %s (%s, %d Hz)\n", out.string().c_str(), sink.Format().c_str(), rate);
    std::printf("  frames   %" PRId64 " (%.3f s)\n", stats.frames, static_cast<double>(stats.frames) / rate);
    std::printf("  peak     %s dBFS, RMS %s dBFS\n", FormatDb(stats.PeakDb()).c_str(),
                FormatDb(stats.RmsDb()).c_str());
    if (stats.nonFinite > 0)
        Warn("the plug-in produced " + std::to_string(stats.nonFinite) +
             " samples that were not finite numbers; they were written as 0");
    if (stats.clipped > 0)
        Warn(std::to_string(stats.clipped) + " samples beyond full scale were clipped in " + out.string());
    else if (soundFile && stats.peak > 1.0)
        Warn("the peak of " + out.string() + " is above full scale; the file keeps it, but playback will clip");
}

// ---------------------------------------------------------------- set-up and render

struct Job {
    AudioSource* source;
    fs::path out;
    bool rawOut;
    int rate;
    std::optional<std::string> preset;
    bool printIdentity;
    std::string heading; // printed after the identity, before the settings
};

RenderStats RunJob(const PluginLibrary& library, const Options& o, const Job& job)
{
    PluginInstance plugin(library);
    if (job.printIdentity) PrintIdentity(plugin.Identity(), library.Path());
    std::fputs(job.heading.c_str(), stdout);
    plugin.Start(job.rate, o.block, o.doublePrecision);
    Settings settings = o.settings;
    settings.preset = job.preset;
    ApplySettings(plugin, settings);
    PrintSettings(plugin);
    const int pluginInputs = plugin.Identity().numInputs;
    if (job.source->Channels() > pluginInputs)
        Warn("the plug-in has " + std::to_string(pluginInputs) + " input(s); the input's other channel is ignored");

    auto sink = job.rawOut ? CreateRawSink(job.out) : CreateSoundFile(job.out, job.rate, 2);
    ProgressBar bar(job.source->Frames(), ShowProgress(job.source->Frames(), job.rate));
    const RenderStats stats =
        Render(plugin, *job.source, *sink, o.block, [&](std::int64_t done) { bar(done); });
    bar.Clear();
    sink->Commit();
    plugin.Stop();
    PrintSummary(stats, job.rate, job.out, *sink, !job.rawOut);
    return stats;
}

bool SameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

int RenderFile(const Options& o, const char* argv0)
{
    const std::size_t wanted = (o.rawIn ? 0u : 1u) + (o.rawOut ? 0u : 1u);
    if (o.positional.size() != wanted)
        throw UsageError(wanted == 2 ? "give both IN and OUT, or neither for the demo (see --help)"
                                     : "expected " + std::string(wanted ? "one file name" : "no file names") +
                                           " besides --raw-in/--raw-out, got " +
                                           std::to_string(o.positional.size()) + " (see --help)");
    if (o.demoDir) throw UsageError("--demo-dir applies to the demo only, which runs without IN and OUT");
    const fs::path in = o.rawIn ? *o.rawIn : fs::path(o.positional.front());
    const fs::path out = o.rawOut ? *o.rawOut : fs::path(o.positional.back());
    if (!o.rawOut) CheckSoundFileName(out);
    if (SameFile(in, out)) throw UsageError("OUT '" + out.string() + "' is the input file; choose another name");

    std::unique_ptr<AudioSource> source = o.rawIn ? OpenRawSource(in) : OpenSoundFile(in);
    const int fileRate = source->SampleRate();
    const int rate = o.rate ? *o.rate : fileRate > 0 ? fileRate : kDefaultRate;
    if (o.rate && fileRate > 0 && *o.rate != fileRate)
        Warn("--rate " + std::to_string(*o.rate) + " differs from the input's " + std::to_string(fileRate) +
             " Hz; the audio is not resampled, so the output plays at another speed and pitch");

    const fs::path pluginPath = o.plugin ? *o.plugin : FindDefaultPlugin(argv0);
    const PluginLibrary library(pluginPath);
    const std::string heading =
        "  input    " + in.string() + " (" + std::to_string(source->Channels()) + " ch, " +
        (fileRate > 0 ? std::to_string(fileRate) + " Hz" : std::string("raw")) + ")\n" + "  render   " +
        std::to_string(rate) + " Hz, blocks of " + std::to_string(o.block) + ", " +
        (o.doublePrecision ? "double" : "single") + " precision\n";
    RunJob(library, o, Job{source.get(), out, o.rawOut.has_value(), rate, o.settings.preset, true, heading});
    return 0;
}

int RenderDemo(const Options& o, const char* argv0)
{
    if (o.settings.preset || o.settings.channel)
        throw UsageError("the demo renders both presets \"Clean\" and \"Dirty\": --preset and --channel apply to "
                         "IN OUT renders only");
    const fs::path dir = o.demoDir ? *o.demoDir : fs::path("out");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) throw Failure("cannot create the demo folder '" + dir.string() + "'");
    const int rate = o.rate.value_or(kDefaultRate);

    const fs::path pluginPath = o.plugin ? *o.plugin : FindDefaultPlugin(argv0);
    const PluginLibrary library(pluginPath);

    std::vector<double> di = SynthesiseDemoPhrase(rate);
    const fs::path diPath = dir / "demo-di.wav";
    {
        auto sink = CreateSoundFile(diPath, rate, 1);
        sink->Write({di}, di.size());
        sink->Commit();
    }
    char diLine[512];
    std::snprintf(diLine, sizeof diLine, "  demo     %s (%.3f s, mono, %d Hz, peak %s dBFS)\n",
                  diPath.string().c_str(), static_cast<double>(di.size()) / rate, rate, FormatDb(kDemoPeakDb).c_str());

    const std::pair<const char*, const char*> renders[] = {{"Clean", "demo-clean.wav"}, {"Dirty", "demo-dirty.wav"}};
    std::vector<fs::path> written = {diPath};
    bool first = true;
    for (const auto& [preset, file] : renders) {
        auto source = MakeMemorySource(di, rate);
        const fs::path out = dir / file;
        const std::string heading = (first ? std::string(diLine) : std::string()) + "render \"" + preset + "\", " +
                                    std::to_string(rate) + " Hz, blocks of " + std::to_string(o.block) + ", " +
                                    (o.doublePrecision ? "double" : "single") + " precision\n";
        RunJob(library, o, Job{source.get(), out, false, rate, std::string(preset), first, heading});
        written.push_back(out);
        first = false;
    }
    std::printf("demo files:\n");
    for (const fs::path& p : written) std::printf("  %s\n", p.string().c_str());
    return 0;
}

int RenderSnapshot(const Options& o)
{
    if (!o.positional.empty() || o.rawIn || o.rawOut || o.demoDir || o.plugin || o.rate)
        throw UsageError("--snapshot draws the panel of the Tarnwell plug-in built into this program: it takes "
                         "--preset, --param, --channel and --about, no files, --plugin or --rate");
    if (LowerExtension(*o.snapshot) != ".png") throw UsageError("--snapshot writes a PNG: name the file *.png");
    PluginInstance plugin(LinkedInEntry(), "Tarnwell (built in)");
    const SnapshotResult drawn = WritePanelSnapshot({*o.snapshot, o.settings, o.about}, plugin);
    std::printf("panel    %s (%d x %d, RGB)%s\n", o.snapshot->string().c_str(), drawn.width, drawn.height,
                o.about ? ", about panel shown" : "");
    PrintSettings(plugin);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const Options o = ParseOptions(argc, argv);
        if (o.help) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (o.about && !o.snapshot) throw UsageError("--about applies to --snapshot only");
        if (o.snapshot) {
            const int code = RenderSnapshot(o);
            std::fflush(stdout);
            return code;
        }
        const bool demo = o.positional.empty() && !o.rawIn && !o.rawOut;
        const int code = demo ? RenderDemo(o, argv[0]) : RenderFile(o, argv[0]);
        std::fflush(stdout);
        return code;
    } catch (const Failure& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: error: %s\n", kTool, e.what());
        return e.ExitCode();
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: error: %s\n", kTool, e.what());
        return Failure::Runtime;
    }
}
