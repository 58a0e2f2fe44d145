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
#include "PluginPresets.h"
#include "Render.h"
#include "Report.h"
#include "Resampler.h"
#include "Settings.h"
#include "System.h"

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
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
    // ExecutablePath() can yield an empty path; the absolute form of argv[0] is then used instead,
    // and if that also fails the candidates below become relative to the working directory.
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
    // This collects every normalised path that was tried, comma-separated, so the error can list
    // them all.
    std::string tried;
    for (const fs::path& p : candidates) {
        std::error_code ec;
        // The error_code overload makes an unreadable or missing location count as "not here"
        // rather than throwing.
        if (fs::is_regular_file(p, ec)) return p.lexically_normal();
        tried += (tried.empty() ? "" : ", ") + p.lexically_normal().string();
    }
    throw Failure("no plug-in found (looked for " + tried + "); name one with --plugin PATH");
}

// A --plugin path is used as given, with no existence check here; the search runs only when
// --plugin is absent.
fs::path PluginPath(const Options& o, const char* argv0) { return o.plugin ? *o.plugin : FindDefaultPlugin(argv0); }

// ---------------------------------------------------------------- reports

std::string DescribeRate(int rate) { return std::to_string(rate) + " Hz"; }

// Prints the render's summary lines. It then warns in turn about a short input, non-finite plug-in
// output, and either clipped samples or a float peak above full scale.
void ReportOutcome(const RenderStats& stats, int rate, const OutputFile& output, const std::string& shortfall)
{
    Status("  output   %s (%s, %s, %d Hz)\n", output.Label().c_str(), output.Format().c_str(),
           output.Channels() == 1 ? "mono" : "stereo", rate);
    // The duration is the frame count over the render rate; for example, 88200 frames at 44100 Hz
    // prints 2.000 s.
    Status("  frames   %" PRId64 " (%.3f s)\n", stats.frames, static_cast<double>(stats.frames) / rate);
    Status("  peak     %s dBFS, RMS %s dBFS\n", FormatDb(stats.PeakDb()).c_str(), FormatDb(stats.RmsDb()).c_str());
    if (!shortfall.empty()) Warn(shortfall);
    if (stats.nonFinite > 0)
        Warn("the plug-in produced " + std::to_string(stats.nonFinite) +
             " samples that were not finite numbers; they were written as 0");
    if (output.Clipped() > 0) {
        char advice[128];
        // The suggested gain is the peak rounded up to a tenth of a dB and negated. For example, a
        // peak of +1.23 dB gives ceil(12.3) = 13, hence --output-gain -1.3.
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
    // A stdio name ("-") never matches a file. An output that does not exist yet cannot be the
    // input, and any filesystem error counts as "different".
    if (IsStdio(a) || IsStdio(b)) return false;
    std::error_code ec;
    return fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

// The input, converted to the render's rate, and what it is.
struct OpenedInput {
    std::unique_ptr<AudioSource> source;
    int fileRate = 0;  // the header's, 0 for raw input
    int inputRate = 0; // the rate it is taken to have
    int rate = 0;      // the render's
    std::optional<SampleFormat> format;
    std::string description;
    int channels = 0;
    // A negative value means the length is unknown; RenderFile prints a duration only when this is
    // at least 0.
    std::int64_t frames = -1;
};

// The input rate is --input-rate if given, else the header's rate, else --rate or the default. The
// render rate is --rate, else the input rate. For example, a 48000 Hz WAV with --rate 44100 gives
// inputRate 48000 and rate 44100, so the input is resampled.
OpenedInput OpenInput(const Options& o, const fs::path& in)
{
    OpenedInput input;
    input.source = o.rawIn ? OpenRawSource(in) : OpenSoundFile(in);
    input.fileRate = input.source->SampleRate();
    input.inputRate = o.inputRate          ? *o.inputRate
                      : input.fileRate > 0 ? input.fileRate
                                           : o.rate.value_or(kDefaultRate);
    input.rate = o.rate.value_or(input.inputRate);
    // The metadata is read before the possible resample, because the wrapper replaces `source`.
    input.format = input.source->StoredFormat();
    input.description = input.source->Description();
    input.channels = input.source->Channels();
    input.frames = input.source->Frames();
    if (input.rate != input.inputRate)
        input.source = Resample(std::move(input.source), input.inputRate, input.rate);
    return input;
}

// An instance started for a render at `rate` with the command line's tone.
std::unique_ptr<PluginInstance> StartPlugin(const Options& o, const PluginLibrary& library, int rate,
                                            std::optional<int>& preset)
{
    auto plugin = std::make_unique<PluginInstance>(library);
    // The plug-in runs at the render rate times the oversampling factor; for example, 44100 Hz
    // with --oversample 4 starts it at 176400 Hz. Settings are applied only after Start, and
    // `preset` receives what ApplySettings returns.
    plugin->Start(static_cast<double>(rate) * o.oversample, o.block, o.doublePrecision);
    preset = ApplySettings(*plugin, o.settings);
    return plugin;
}

RenderSetup SetupFor(const Options& o, int rate)
{
    // The fields follow RenderSetup's order, and both gains are converted from dB to linear
    // factors.
    return {rate, o.oversample, o.block, o.input, DbToGain(o.inputGainDb), DbToGain(o.outputGainDb)};
}

// The tone of the command line, in an instance of its own, saved as a host's
// preset file: writing a bank visits every program.
void SavePreset(const Options& o, const PluginLibrary& library)
{
    // This instance is never started and is separate from the one that renders, so writing a bank
    // (which visits every program) leaves the render's instance untouched.
    PluginInstance plugin(library);
    const std::optional<int> preset = ApplySettings(plugin, o.settings);
    SavePresetFile(plugin, *o.savePreset, o.force);
    // A .fxb name is reported as the bank; any other name is reported as the program. The returned
    // preset index names the program when one was chosen.
    Status("  saved    %s (%s of %s, as %s)\n", Quoted(*o.savePreset).c_str(),
           LowerExtension(*o.savePreset) == ".fxb" ? "the bank" : "the program",
           preset ? ("\"" + plugin.ProgramName(*preset) + "\"").c_str() : "the start-up values",
           plugin.UsesChunks() ? "the plug-in's chunk" : "parameters");
}

// The whole render with its progress bar, the output committed and the plug-in stopped.
RenderStats RenderToEnd(PluginInstance& plugin, AudioSource& source, OutputFile& output, const RenderSetup& setup)
{
    // The bar is sized by the source's frame count. The output is committed and the plug-in
    // stopped only after Render returns.
    ProgressBar bar(source.Frames());
    const RenderStats stats = Render(plugin, source, output, setup, [&](std::int64_t done) { bar(done); });
    bar.Clear();
    output.Commit();
    plugin.Stop();
    return stats;
}

void CheckOversampling(const Options& o)
{
    // An empty ResamplerVersion() means no converter is built in. This is checked before any input
    // is opened.
    if (o.oversample > 1 && ResamplerVersion().empty())
        throw UsageError("this build cannot oversample: it has no sample-rate converter");
}

void ReportRender(const Options& o, const OpenedInput& input)
{
    std::string line = DescribeRate(input.rate);
    // For example, this produces "44100 Hz (converted from 48000 Hz), run at 2x (88200 Hz)".
    if (input.rate != input.inputRate) line += " (converted from " + DescribeRate(input.inputRate) + ")";
    if (o.oversample > 1)
        line += ", run at " + std::to_string(o.oversample) + "x (" + DescribeRate(input.rate * o.oversample) + ")";
    Status("  render   %s, blocks of %d, %s precision\n", line.c_str(), o.block,
           o.doublePrecision ? "double" : "single");
}

void WarnIfCancelled(const Options& o, const RenderStats& stats, const std::string& name)
{
    // This warns only in Sum mode and when the optional loss is below kCancellationDb (-20 dB). An
    // infinite loss means the sum was silence. `name` is empty for a single render and is the
    // quoted file plus ": " in a batch.
    if (const auto loss = stats.SumLossDb(); loss && o.input == InputMode::Sum && *loss < kCancellationDb)
        Warn(name + "the stereo input's channels cancel when summed: " +
             (std::isfinite(*loss) ? "the sum lies " + FormatDb(-*loss) + " dB below the louder channel"
                                   : std::string("the sum is silence")) +
             " (out of phase?); try --input left or --input right");
}

int RenderFile(const Options& o, const char* argv0)
{
    // Each of --raw-in and --raw-out replaces one positional name. For example, --raw-in x.f64
    // with one positional OUT gives wanted = 1.
    const std::size_t wanted = (o.rawIn ? 0u : 1u) + (o.rawOut ? 0u : 1u);
    if (o.positional.size() != wanted)
        throw UsageError(wanted == 2 ? "give both IN and OUT, or neither for the demo (see --help)"
                                     : "expected " + std::string(wanted ? "one file name" : "no file names") +
                                           " besides --raw-in/--raw-out, got " + std::to_string(o.positional.size()) +
                                           " (see --help)");
    if (o.demoDir) throw UsageError("--demo-dir applies to the demo only, which runs without IN and OUT");
    CheckOversampling(o);
    // With exactly one raw option, the single positional serves as whichever of IN and OUT is not
    // raw, so front() and back() are the same name.
    const fs::path in = o.rawIn ? *o.rawIn : fs::path(o.positional.front());
    const fs::path out = o.rawOut ? *o.rawOut : fs::path(o.positional.back());
    const Container container = o.rawOut ? Container::Raw : ContainerFor(out, o.type);
    if (o.rawOut && !o.type.empty()) throw UsageError("--type applies to sound files, not to --raw-out");
    if (o.rawOut && o.channels == ChannelMode::Mono) throw UsageError("raw output is always stereo: drop --channels 1");
    if (SameFile(in, out)) throw UsageError("OUT '" + out.string() + "' is the input file; choose another name");
    // Checked before the input is read: a usage error must not wait for stdin.
    ChooseSampleFormat(container, o.bits, std::nullopt);

    OpenedInput input = OpenInput(o, in);
    // The sample format is chosen again now that the input's stored format is known, and the
    // result may differ from the earlier check.
    const SampleFormat sample = ChooseSampleFormat(container, o.bits, input.format);

    // The output is created before the plug-in is loaded; --force decides whether an existing file
    // may be replaced.
    OutputFile output(out, {container, sample}, input.rate, o.channels, o.force);
    const fs::path pluginPath = PluginPath(o, argv0);
    const PluginLibrary library(pluginPath);
    std::optional<int> preset;
    const auto plugin = StartPlugin(o, library, input.rate, preset);
    ReportIdentity(plugin->Identity(), library.Path());
    if (o.settings.presetFile)
        Status("  preset   from %s\n", Quoted(*o.settings.presetFile).c_str());
    // SavePreset builds its own unstarted instance, so the started instance keeps its state.
    if (o.savePreset) SavePreset(o, library);

    const int fileRate = input.fileRate;
    std::string inputLine = FileLabel(in, false) + " (" + (input.description.empty() ? "" : input.description + ", ") +
                            (input.channels == 1 ? "mono" : "stereo") + ", " +
                            (fileRate > 0 ? DescribeRate(fileRate) : std::string("no rate"));
    // A length is shown only when both the frame count and a header rate are known; raw input
    // shows "no rate" and no length.
    if (input.frames >= 0 && fileRate > 0) {
        char length[32];
        std::snprintf(length, sizeof length, ", %.3f s", static_cast<double>(input.frames) / fileRate);
        inputLine += length;
    }
    Status("  input    %s)\n", inputLine.c_str());
    // This note appears only when --input-rate overrode a header rate that differs from it.
    if (o.inputRate && fileRate > 0 && *o.inputRate != fileRate)
        Status("           taken as %s, not its header's %s: it plays at another speed and pitch\n",
               DescribeRate(*o.inputRate).c_str(), DescribeRate(fileRate).c_str());
    if (input.channels == 2) {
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
    ReportRender(o, input);
    ReportSettings(*plugin, preset);

    // The render runs at input.rate, which is the rate after any conversion in OpenInput.
    const RenderStats stats = RenderToEnd(*plugin, *input.source, output, SetupFor(o, input.rate));
    // Shortfall is read after the render, once the source has been consumed.
    ReportOutcome(stats, input.rate, output, input.source->Shortfall());
    WarnIfCancelled(o, stats, "");
    return 0;
}

// ---------------------------------------------------------------- many files

// Where IN goes in the output folder: its own name, with the extension of
// --type when that is given.
fs::path BatchTarget(const Options& o, const fs::path& in)
{
    // The input's folder is dropped and only its file name is kept. For example, "takes/gtr.wav"
    // with --type aif becomes DIR/gtr.aiff, and without --type it becomes DIR/gtr.wav.
    fs::path name = in.filename();
    if (!o.type.empty()) name.replace_extension("." + (EqualsIgnoringCase(o.type, "aif") ? std::string("aiff") : o.type));
    // This dereferences outputDir, so it is only called from RenderBatch, which runs only when -o
    // was given.
    return *o.outputDir / name;
}

// One file of a batch; throws what went wrong with it.
void RenderIntoFolder(const Options& o, const PluginLibrary& library, const fs::path& in, const fs::path& out,
                      const std::string& counter)
{
    if (IsStdio(in)) throw UsageError("'-' (stdin) cannot be rendered into a folder; give its output a name");
    const Container container = ContainerFor(out, o.type);
    // The format is checked before the existence checks and before the input is read, as in
    // RenderFile.
    ChooseSampleFormat(container, o.bits, std::nullopt);
    std::error_code ec;
    if (SameFile(in, out)) throw Failure("its output " + Quoted(out) + " would be the input file itself");
    // An existing output is refused here unless --force is given, before any input is opened.
    if (fs::exists(out, ec) && !o.force) throw Failure(Quoted(out) + " exists; pass --force to replace it");

    // The timing covers opening the input, starting the plug-in and rendering.
    const auto began = std::chrono::steady_clock::now();
    OpenedInput input = OpenInput(o, in);
    const SampleFormat sample = ChooseSampleFormat(container, o.bits, input.format);
    OutputFile output(out, {container, sample}, input.rate, o.channels, o.force);
    std::optional<int> preset;
    // A fresh instance is started for each file at that file's own render rate, so files of
    // different rates each run at their own rate.
    const auto plugin = StartPlugin(o, library, input.rate, preset);
    const RenderStats stats = RenderToEnd(*plugin, *input.source, output, SetupFor(o, input.rate));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    Status("%s %s -> %s  %.3f s, peak %s dBFS, in %.1f s\n", counter.c_str(), Quoted(in).c_str(),
           Quoted(out).c_str(), static_cast<double>(stats.frames) / input.rate, FormatDb(stats.PeakDb()).c_str(),
           seconds);
    const std::string name = Quoted(in) + ": ";
    if (const std::string shortfall = input.source->Shortfall(); !shortfall.empty()) Warn(shortfall);
    if (stats.nonFinite > 0)
        Warn(name + std::to_string(stats.nonFinite) + " samples from the plug-in were not finite; written as 0");
    if (output.Clipped() > 0)
        Warn(name + std::to_string(output.Clipped()) + " samples beyond full scale were clipped (peak +" +
             FormatDb(stats.PeakDb()) + " dBFS); lower the level with --output-gain");
    WarnIfCancelled(o, stats, name);
}

int RenderBatch(const Options& o, const char* argv0)
{
    if (o.positional.empty()) throw UsageError("-o DIR renders the files named before it: give at least one IN");
    if (o.rawIn || o.rawOut || o.demoDir || o.snapshot)
        throw UsageError("-o DIR renders sound files: it takes no --raw-in, --raw-out, --demo-dir or --snapshot");
    CheckOversampling(o);
    const fs::path& dir = *o.outputDir;
    std::error_code ec;
    // Errors from create_directories are ignored; is_directory decides whether the folder is
    // usable.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) throw Failure("cannot create the output folder " + Quoted(dir));

    // The library is loaded once and shared by every file's instance.
    const PluginLibrary library(PluginPath(o, argv0));
    {
        // The tone is checked once, before any file: a wrong option or preset
        // file is the command line's fault, not one file's.
        PluginInstance plugin(library);
        // This instance is never started and is destroyed at the end of the block; it only
        // validates and reports the settings.
        const std::optional<int> preset = ApplySettings(plugin, o.settings);
        ReportIdentity(plugin.Identity(), library.Path());
        if (o.settings.presetFile) Status("  preset   from %s\n", Quoted(*o.settings.presetFile).c_str());
        ReportSettings(plugin, preset);
    }
    if (o.savePreset) SavePreset(o, library);
    if (o.oversample > 1) Status("  render   run at %dx the rate of each file\n", o.oversample);

    // Outputs are keyed by their normalised path. For example, a/take.wav and b/take.wav both map
    // to DIR/take.wav, so the second one fails and the first one's output is not overwritten.
    std::map<fs::path, fs::path> claimed; // output -> the input that takes it
    std::vector<std::string> failed;
    const std::size_t count = o.positional.size();
    for (std::size_t i = 0; i < count; ++i) {
        const fs::path in = o.positional[i];
        const fs::path out = BatchTarget(o, in);
        char counter[48];
        std::snprintf(counter, sizeof counter, "[%zu/%zu]", i + 1, count);
        // A failure is caught per file and recorded, and the loop goes on with the next file.
        try {
            const auto [first, fresh] = claimed.emplace(out.lexically_normal(), in);
            if (!fresh)
                throw Failure("its output " + Quoted(out) + " is already taken by " + Quoted(first->second) +
                              " in this run; render it into another folder");
            RenderIntoFolder(o, library, in, out, counter);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: error: %s %s: %s\n", kTool, counter, Quoted(in).c_str(), e.what());
            failed.push_back(Quoted(in));
        }
    }
    const std::size_t done = count - failed.size();
    std::string summary = "rendered " + std::to_string(done) + " of " + std::to_string(count) + " file" +
                          (count == 1 ? "" : "s") + " into " + Quoted(dir);
    if (!failed.empty()) {
        summary += "; failed:";
        for (const std::string& f : failed) summary += " " + f;
    }
    Status("%s\n", summary.c_str());
    // The batch exits with Failure::Runtime when any file failed, even if the others succeeded.
    return failed.empty() ? 0 : Failure::Runtime;
}

// --save-preset with no files: the tone is written and nothing is rendered.
int SaveOnly(const Options& o, const char* argv0)
{
    if (o.demoDir) throw UsageError("--demo-dir applies to the demo, which does not run with --save-preset alone");
    // The reporting instance is destroyed before SavePreset creates its own.
    const PluginLibrary library(PluginPath(o, argv0));
    {
        PluginInstance plugin(library);
        ReportIdentity(plugin.Identity(), library.Path());
    }
    SavePreset(o, library);
    return 0;
}

int RenderDemo(const Options& o, const char* argv0)
{
    // The demo sets the preset itself for each render, so options that choose a tone are rejected;
    // --param values still pass through in the copied settings.
    if (o.settings.preset || o.settings.channel || o.settings.presetFile)
        throw UsageError("the demo renders both presets \"Clean\" and \"Dirty\": --preset, --load-preset and "
                         "--channel apply to renders of files only");
    if (o.oversample > 1) throw UsageError("--oversample applies to renders of files, not to the demo");
    // The default folder "out" is relative to the working directory.
    const fs::path dir = o.demoDir ? *o.demoDir : fs::path("out");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) throw Failure("cannot create the demo folder '" + dir.string() + "'");
    const int rate = o.rate.value_or(kDefaultRate);
    // The format is chosen with no input format, since the DI is synthesised.
    const SampleFormat sample = ChooseSampleFormat(Container::Wav, o.bits, std::nullopt);
    // As it always was: the renders are stereo unless asked otherwise.
    const ChannelMode channels = o.channels == ChannelMode::Auto ? ChannelMode::Stereo : o.channels;

    const fs::path pluginPath = PluginPath(o, argv0);
    const PluginLibrary library(pluginPath);

    std::vector<double> di = SynthesiseDemoPhrase(rate);
    const fs::path diPath = dir / "demo-di.wav";
    {
        // The DI is written as a mono file; the same vector is passed for both channels, with
        // di.size() frames.
        OutputFile output(diPath, {Container::Wav, sample}, rate, ChannelMode::Mono, o.force);
        output.Write({di, di}, di.size());
        output.Commit();
    }

    std::vector<fs::path> written = {diPath};
    bool first = true;
    for (const char* preset : {"Clean", "Dirty"}) {
        // The file name comes from the preset's first letter: "Clean" gives demo-clean.wav and
        // "Dirty" gives demo-dirty.wav.
        const fs::path outPath = dir / (std::string("demo-") + (preset[0] == 'C' ? "clean" : "dirty") + ".wav");
        OutputFile output(outPath, {Container::Wav, sample}, rate, channels, o.force);
        // Each preset gets a new instance, so the Dirty render carries no state from the Clean
        // one.
        PluginInstance plugin(library);
        // The plug-in identity and the DI's description are printed only before the first render.
        if (first) {
            ReportIdentity(plugin.Identity(), library.Path());
            Status("  demo     %s (%.3f s, mono, %d Hz, peak %s dBFS)\n", diPath.string().c_str(),
                   static_cast<double>(di.size()) / rate, rate, FormatDb(kDemoPeakDb).c_str());
        }
        Status("render \"%s\", %d Hz, blocks of %d, %s precision\n", preset, rate, o.block,
               o.doublePrecision ? "double" : "single");
        // Start comes before ApplySettings, as in StartPlugin. The plug-in runs at the plain rate,
        // and the setup's factor of 1 matches this.
        plugin.Start(rate, o.block, o.doublePrecision);
        Settings settings = o.settings;
        settings.preset = preset;
        const std::optional<int> loaded = ApplySettings(plugin, settings);
        ReportSettings(plugin, loaded);
        auto source = MakeMemorySource(di, rate);
        // Sum mode is fixed here; the source is mono, so --input has no effect on the demo.
        const RenderSetup setup{rate, 1, o.block, InputMode::Sum, DbToGain(o.inputGainDb), DbToGain(o.outputGainDb)};
        const RenderStats stats = RenderToEnd(plugin, *source, output, setup);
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
    // The snapshot uses a built-in plug-in and no rendering, so any file, rate, plug-in or batch
    // option is rejected.
    if (!o.positional.empty() || o.rawIn || o.rawOut || o.demoDir || o.plugin || o.rate || o.outputDir ||
        o.savePreset || o.oversample > 1)
        throw UsageError("--snapshot draws the panel of the Tarnwell plug-in built into this program: it takes "
                         "--preset, --load-preset, --param, --channel and --about, no files, --plugin or --rate");
    // A stdio name is accepted whatever its extension; any other name must end in .png.
    if (!IsStdio(*o.snapshot) && LowerExtension(*o.snapshot) != ".png")
        throw UsageError("--snapshot writes a PNG: name the file *.png");
    // The instance is built from the linked-in entry point rather than a loaded library, under the
    // given label.
    PluginInstance plugin(LinkedInEntry(), "Tarnwell (built in)");
    const SnapshotResult drawn = WritePanelSnapshot({*o.snapshot, o.settings, o.about, o.force, o.scale}, plugin);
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
        // Only Failure is caught, and its text is passed to PrintHelp. Any other exception still
        // reaches main.
        try {
            library = std::make_unique<PluginLibrary>(PluginPath(o, argv0));
        } catch (const Failure& e) {
            problem = e.what();
        }
        PrintHelp(library.get(), problem);
        return 0;
    }
    const PluginLibrary library(PluginPath(o, argv0));
    // Any action other than Version, Help or ListPresets lists the parameters.
    if (o.action == Action::ListPresets) PrintPresets(library);
    else PrintParams(library);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The interrupt handlers are installed before anything else runs, including option parsing.
    InstallInterruptHandlers();
    try {
        const Options o = ParseOptions(argc, argv);
        SetQuiet(o.quiet);
        int code = 0;
        // The order of this chain decides the mode. Snapshot comes before batch, and batch before
        // save-only. For example, `--save-preset x.fxp` with no files saves only, while no files
        // and no --save-preset runs the demo.
        if (o.action != Action::Render) code = Inform(o, argv[0]);
        else if (o.about && !o.snapshot) throw UsageError("--about applies to --snapshot only");
        else if (o.scale != 1.0 && !o.snapshot) throw UsageError("--scale applies to --snapshot only");
        else if (o.snapshot) code = RenderSnapshot(o);
        else if (o.outputDir) code = RenderBatch(o, argv[0]);
        else if (o.positional.empty() && !o.rawIn && !o.rawOut && o.savePreset) code = SaveOnly(o, argv[0]);
        else if (o.positional.empty() && !o.rawIn && !o.rawOut) code = RenderDemo(o, argv[0]);
        else code = RenderFile(o, argv[0]);
        // stdout is flushed explicitly before returning the exit code.
        std::fflush(stdout);
        return code;
    } catch (const Failure& e) {
        // Flushing stdout before writing to stderr keeps status lines ahead of the error when both
        // streams go to one place.
        std::fflush(stdout);
        std::fprintf(stderr, "%s: error: %s\n", kTool, e.what());
        // A Failure supplies its own exit code.
        return e.ExitCode();
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: error: %s\n", kTool, e.what());
        // Any other standard exception exits with Failure::Runtime.
        return Failure::Runtime;
    }
}
