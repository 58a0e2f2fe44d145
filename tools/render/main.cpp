// tarnwell-render: renders audio files, or a built-in demo riff, through a VST 2
// plug-in from the command line, and draws the plug-in's panel.
#include "AudioFiles.h"
#include "DemoPhrase.h"
#include "Failure.h"
#include "FileNames.h"
#include "Interrupt.h"
#include "Listing.h"
#include "Options.h"
#include "OutputFile.h"
#include "PanelSnapshot.h"
#include "PluginHost.h"
#include "Render.h"
#include "Report.h"
#include "Resampler.h"
#include "Settings.h"
#include "System.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using namespace render;

namespace {

// Below this, a stereo input's summed channels have mostly cancelled.
constexpr double kCancellationDb = -20.0;

// ---------------------------------------------------------------- plug-in path

// Beside the executable (an installed or copied tool), the build tree's plug-in
// folder seen from <build>/tools or <build>/tools/render, then the path this build
// was configured with.
fs::path FindDefaultPlugin(const char* argv0)
{
    fs::path dir = ExecutablePath().parent_path();
    if (dir.empty()) {
        std::error_code ec;
        dir = fs::absolute(argv0, ec).parent_path();
    }
    const char* file = PluginFileName();
    std::vector<fs::path> candidates = {dir / file, dir / ".." / "vst" / file, dir / ".." / ".." / "vst" / file};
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

fs::path PluginPath(const Options& o, const char* argv0) { return o.plugin ? *o.plugin : FindDefaultPlugin(argv0); }

// ---------------------------------------------------------------- reports

std::string DescribeRate(int rate) { return std::to_string(rate) + " Hz"; }

void ReportOutcome(const RenderStats& stats, int rate, const OutputFile& output, const std::string& shortfall)
{
    Status("  output   %s (%s, %s, %d Hz)\n", output.Label().c_str(), output.Format().c_str(),
           output.Channels() == 1 ? "mono" : "stereo", rate);
    Status("  frames   %" PRId64 " (%.3f s)\n", stats.frames, static_cast<double>(stats.frames) / rate);
    Status("  peak     %s dBFS, RMS %s dBFS\n", FormatDb(stats.PeakDb()).c_str(), FormatDb(stats.RmsDb()).c_str());
    if (!shortfall.empty()) Warn(shortfall);
    if (stats.nonFinite > 0)
        Warn("the plug-in produced " + std::to_string(stats.nonFinite) +
             " samples that were not finite numbers; they were written as 0");
    if (output.Clipped() > 0) {
        char advice[128];
        std::snprintf(advice, sizeof advice, "; lower the level by %.1f dB or more (for example --output-gain %.1f)",
                      stats.PeakDb(), -std::ceil(stats.PeakDb() * 10.0) / 10.0);
        Warn(std::to_string(output.Clipped()) + " samples beyond full scale were clipped in " + output.Label() +
             " (peak +" + FormatDb(stats.PeakDb()) + " dBFS)" + advice);
    } else if (!output.Clips() && stats.peak > 1.0) {
        Warn("the peak of " + output.Label() + " is +" + FormatDb(stats.PeakDb()) +
             " dBFS, above full scale; the float file keeps it, but playback will clip");
    }
}

// ---------------------------------------------------------------- file renders

bool SameFile(const fs::path& a, const fs::path& b)
{
    if (IsStdio(a) || IsStdio(b)) return false;
    std::error_code ec;
    return fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

int RenderFile(const Options& o, const char* argv0)
{
    const std::size_t wanted = (o.rawIn ? 0u : 1u) + (o.rawOut ? 0u : 1u);
    if (o.positional.size() != wanted)
        throw UsageError(wanted == 2 ? "give both IN and OUT, or neither for the demo (see --help)"
                                     : "expected " + std::string(wanted ? "one file name" : "no file names") +
                                           " besides --raw-in/--raw-out, got " + std::to_string(o.positional.size()) +
                                           " (see --help)");
    if (o.demoDir) throw UsageError("--demo-dir applies to the demo only, which runs without IN and OUT");
    const fs::path in = o.rawIn ? *o.rawIn : fs::path(o.positional.front());
    const fs::path out = o.rawOut ? *o.rawOut : fs::path(o.positional.back());
    const Container container = o.rawOut ? Container::Raw : ContainerFor(out, o.type);
    if (o.rawOut && !o.type.empty()) throw UsageError("--type applies to sound files, not to --raw-out");
    if (o.rawOut && o.channels == ChannelMode::Mono) throw UsageError("raw output is always stereo: drop --channels 1");
    if (SameFile(in, out)) throw UsageError("OUT '" + out.string() + "' is the input file; choose another name");
    // Checked before the input is read: a usage error must not wait for stdin.
    ChooseSampleFormat(container, o.bits, std::nullopt);

    std::unique_ptr<AudioSource> source = o.rawIn ? OpenRawSource(in) : OpenSoundFile(in);
    const int fileRate = source->SampleRate();
    const int inputRate = o.inputRate ? *o.inputRate : fileRate > 0 ? fileRate : o.rate.value_or(kDefaultRate);
    const int rate = o.rate.value_or(inputRate);
    const std::optional<SampleFormat> inputFormat = source->StoredFormat();
    const std::string inputText = source->Description();
    const int inputChannels = source->Channels();
    const std::int64_t inputFrames = source->Frames();
    if (rate != inputRate) source = Resample(std::move(source), inputRate, rate);
    const SampleFormat sample = ChooseSampleFormat(container, o.bits, inputFormat);

    OutputFile output(out, {container, sample}, rate, o.channels, o.force);
    const fs::path pluginPath = PluginPath(o, argv0);
    const PluginLibrary library(pluginPath);
    PluginInstance plugin(library);
    plugin.Start(rate, o.block, o.doublePrecision);
    const std::optional<int> preset = ApplySettings(plugin, o.settings);
    ReportIdentity(plugin.Identity(), library.Path());

    std::string inputLine = FileLabel(in, false) + " (" + (inputText.empty() ? "" : inputText + ", ") +
                            (inputChannels == 1 ? "mono" : "stereo") + ", " +
                            (fileRate > 0 ? DescribeRate(fileRate) : std::string("no rate"));
    if (inputFrames >= 0 && fileRate > 0) {
        char length[32];
        std::snprintf(length, sizeof length, ", %.3f s", static_cast<double>(inputFrames) / fileRate);
        inputLine += length;
    }
    Status("  input    %s)\n", inputLine.c_str());
    if (o.inputRate && fileRate > 0 && *o.inputRate != fileRate)
        Status("           taken as %s, not its header's %s: it plays at another speed and pitch\n",
               DescribeRate(*o.inputRate).c_str(), DescribeRate(fileRate).c_str());
    if (inputChannels == 2) {
        if (o.input == InputMode::Sum)
            Status("  stereo   both channels feed the plug-in, and Tarnwell sums its inputs: a centred DI drives it\n"
                   "           6 dB harder than either channel alone (--input left or --input right takes one)\n");
        else
            Status("  stereo   the %s channel alone feeds the plug-in\n",
                   o.input == InputMode::Left ? "left" : "right");
    } else if (o.inputChosen && o.input != InputMode::Sum) {
        Warn("--input " + std::string(o.input == InputMode::Left ? "left" : "right") +
             " applies to stereo input; the input is mono and is used as it is");
    }
    if (o.inputGainDb != 0.0) Status("  gain     %+.1f dB before the plug-in\n", o.inputGainDb);
    if (o.outputGainDb != 0.0) Status("  gain     %+.1f dB after the plug-in\n", o.outputGainDb);
    Status("  render   %s%s, blocks of %d, %s precision\n", DescribeRate(rate).c_str(),
           rate != inputRate ? (" (converted from " + DescribeRate(inputRate) + ")").c_str() : "", o.block,
           o.doublePrecision ? "double" : "single");
    ReportSettings(plugin, preset);

    const RenderSetup setup{o.block, o.input, DbToGain(o.inputGainDb), DbToGain(o.outputGainDb)};
    ProgressBar bar(source->Frames(), rate);
    const RenderStats stats = Render(plugin, *source, output, setup, [&](std::int64_t done) { bar(done); });
    bar.Clear();
    output.Commit();
    plugin.Stop();
    ReportOutcome(stats, rate, output, source->Shortfall());
    if (const auto loss = stats.SumLossDb(); loss && o.input == InputMode::Sum && *loss < kCancellationDb)
        Warn("the stereo input's channels cancel when summed: " +
             (std::isfinite(*loss) ? "the sum lies " + FormatDb(-*loss) + " dB below the louder channel"
                                   : std::string("the sum is silence")) +
             " (out of phase?); try --input left or --input right");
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
    const SampleFormat sample = ChooseSampleFormat(Container::Wav, o.bits, std::nullopt);
    // As it always was: the renders are stereo unless asked otherwise.
    const ChannelMode channels = o.channels == ChannelMode::Auto ? ChannelMode::Stereo : o.channels;

    const fs::path pluginPath = PluginPath(o, argv0);
    const PluginLibrary library(pluginPath);

    std::vector<double> di = SynthesiseDemoPhrase(rate);
    const fs::path diPath = dir / "demo-di.wav";
    {
        OutputFile output(diPath, {Container::Wav, sample}, rate, ChannelMode::Mono, o.force);
        output.Write({di, di}, di.size());
        output.Commit();
    }

    std::vector<fs::path> written = {diPath};
    bool first = true;
    for (const char* preset : {"Clean", "Dirty"}) {
        const fs::path outPath = dir / (std::string("demo-") + (preset[0] == 'C' ? "clean" : "dirty") + ".wav");
        OutputFile output(outPath, {Container::Wav, sample}, rate, channels, o.force);
        PluginInstance plugin(library);
        if (first) {
            ReportIdentity(plugin.Identity(), library.Path());
            Status("  demo     %s (%.3f s, mono, %d Hz, peak %s dBFS)\n", diPath.string().c_str(),
                   static_cast<double>(di.size()) / rate, rate, FormatDb(kDemoPeakDb).c_str());
        }
        Status("render \"%s\", %d Hz, blocks of %d, %s precision\n", preset, rate, o.block,
               o.doublePrecision ? "double" : "single");
        plugin.Start(rate, o.block, o.doublePrecision);
        Settings settings = o.settings;
        settings.preset = preset;
        const std::optional<int> loaded = ApplySettings(plugin, settings);
        ReportSettings(plugin, loaded);
        auto source = MakeMemorySource(di, rate);
        const RenderSetup setup{o.block, InputMode::Sum, DbToGain(o.inputGainDb), DbToGain(o.outputGainDb)};
        ProgressBar bar(source->Frames(), rate);
        const RenderStats stats = Render(plugin, *source, output, setup, [&](std::int64_t done) { bar(done); });
        bar.Clear();
        output.Commit();
        plugin.Stop();
        ReportOutcome(stats, rate, output, "");
        written.push_back(outPath);
        first = false;
    }
    Status("demo files:\n");
    for (const fs::path& p : written) Status("  %s\n", p.string().c_str());
    return 0;
}

int RenderSnapshot(const Options& o)
{
    if (!o.positional.empty() || o.rawIn || o.rawOut || o.demoDir || o.plugin || o.rate)
        throw UsageError("--snapshot draws the panel of the Tarnwell plug-in built into this program: it takes "
                         "--preset, --param, --channel and --about, no files, --plugin or --rate");
    if (!IsStdio(*o.snapshot) && LowerExtension(*o.snapshot) != ".png")
        throw UsageError("--snapshot writes a PNG: name the file *.png");
    PluginInstance plugin(LinkedInEntry(), "Tarnwell (built in)");
    const SnapshotResult drawn = WritePanelSnapshot({*o.snapshot, o.settings, o.about, o.force}, plugin);
    Status("panel    %s (%d x %d, RGB)%s\n", FileLabel(*o.snapshot, true).c_str(), drawn.width, drawn.height,
           o.about ? ", about panel shown" : "");
    ReportSettings(plugin, drawn.preset);
    return 0;
}

int Inform(const Options& o, const char* argv0)
{
    if (o.action == Action::Version) {
        PrintVersion();
        return 0;
    }
    if (o.action == Action::Help) {
        // Help is given even when no plug-in can be loaded; it says why.
        std::unique_ptr<PluginLibrary> library;
        std::string problem;
        try {
            library = std::make_unique<PluginLibrary>(PluginPath(o, argv0));
        } catch (const Failure& e) {
            problem = e.what();
        }
        PrintHelp(library.get(), problem);
        return 0;
    }
    const PluginLibrary library(PluginPath(o, argv0));
    if (o.action == Action::ListPresets) PrintPresets(library);
    else PrintParams(library);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    InstallInterruptHandlers();
    try {
        const Options o = ParseOptions(argc, argv);
        SetQuiet(o.quiet);
        int code = 0;
        if (o.action != Action::Render) code = Inform(o, argv[0]);
        else if (o.about && !o.snapshot) throw UsageError("--about applies to --snapshot only");
        else if (o.snapshot) code = RenderSnapshot(o);
        else if (o.positional.empty() && !o.rawIn && !o.rawOut) code = RenderDemo(o, argv[0]);
        else code = RenderFile(o, argv[0]);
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
