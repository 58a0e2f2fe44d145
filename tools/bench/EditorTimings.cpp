#include "EditorTimings.h"

#include "AmpPanel.h"
#include "Bench.h"
#include "Host.h"
#include "IBitmapCache.h"
#include "IControl.h"
#include "IOffscreenEditor.h"
#include "IVstEffect.h"
#include "ImageDecoders.h"
#include "ImageResample.h"
#include "Instance.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace bench {

namespace {

using benchmark::Counter;
using benchmark::State;

constexpr const char* DecodeImages = "editor/decode_images_cold";
constexpr const char* FullRedraw = "editor/full_panel_redraw";
constexpr const char* KnobRedraw = "editor/one_knob_redraw";
constexpr const char* Prepare150 = "editor/prepare_150_from_2x";
constexpr const char* Decode200 = "editor/decode_and_first_draw_200_cold";
constexpr const char* FullRedraw200 = "editor/full_panel_redraw_200";
constexpr const char* KnobRedraw200 = "editor/one_knob_redraw_200";

// Targets on the reference machine.
constexpr double DecodeTargetSeconds = 20e-3;
constexpr double FullRedrawTargetSeconds = 1e-3;
constexpr double KnobTargetSeconds = 20e-6;
constexpr double Prepare150TargetSeconds = 60e-3;
constexpr double KnobAt200TargetSeconds = 40e-6;
// A full redraw at 200 % draws four times the pixels: at most this many times the 100 % figure.
constexpr double FullRedrawAt200MostRatio = 4.5;

const IRectangle WholePanel{0, 0, AmpPanel::Width, AmpPanel::Height};

struct PanelImage {
    int id;
    const char* name;
    int frames;
};
constexpr PanelImage PanelImages[] = {
    {AmpPanel::BackgroundImageId, AmpPanel::BackgroundImageName, 1},
    {AmpPanel::SwitchImageId, AmpPanel::SwitchImageName, AmpPanel::SwitchFrames},
    {AmpPanel::KnobImageId, AmpPanel::KnobImageName, AmpPanel::KnobFrames},
    {AmpPanel::AboutImageId, AmpPanel::AboutImageName, AmpPanel::AboutFrames},
};

// The 2x images and their frame sizes at 150 % (the 1x sizes times 1.5, halves
// rounded up), read from the source tree's resources/.
struct ImageAt150 {
    const char* file;
    int frames;
    int frameWidth;
    int frameHeight;
};
constexpr ImageAt150 ImagesAt150[] = {
    {"background@2x.png", 1, 648, 536},
    {"tarnwell_knob@2x.png", AmpPanel::KnobFrames, 54, 54},
    {"tarnwell_switch@2x.png", AmpPanel::SwitchFrames, 45, 45},
    {"tarnwell_about@2x.png", AmpPanel::AboutFrames, 587, 332},
};

std::unique_ptr<IMemorySurface> DecodePngFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return std::unique_ptr<IMemorySurface>(DecodePng(bytes.data(), bytes.size()));
}

void CountCalls(State& state)
{
    state.counters["per_call"] = Counter(1.0, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// An instance of the linked-in plug-in with the panel attached to a headless
// editor, as the window layers attach it. The plug-in owns the editor.
class HostedPanel {
public:
    explicit HostedPanel(double scale = 1.0)
    {
        host.Traffic().SetEnabled(false);
        if (!instance.Create(LinkedInEntry(), &host)) {
            error = instance.Error();
            return;
        }
        instance.Open();
        IVstEffect* effect = EffectFromRecord(instance.Effect());
        editor = new IOffscreenEditor(effect, AmpPanel::Width, AmpPanel::Height, AmpPanel::FrameRate);
        AmpPanel::Build(*editor);
        editor->SetSystemScale(scale);
        effect->AttachEditor(editor);
        if (editor->ControlCount() != AmpPanel::ControlTotal || !editor->Surface())
            error = "the panel could not be built";
    }
    HostedPanel(const HostedPanel&) = delete;
    HostedPanel& operator=(const HostedPanel&) = delete;

    bool Ready() const { return error.empty(); }
    const std::string& Error() const { return error; }
    IOffscreenEditor& Editor() { return *editor; }

private:
    // Declared first so that it outlives the instance routed to it.
    vsthost::Host host;
    vsthost::Instance instance;
    IOffscreenEditor* editor = nullptr;
    std::string error;
};

// From an empty cache: every iteration clears it (untimed) and decodes the four
// images from the resources again.
void DecodeBenchmark(State& state)
{
    IOffscreenEditor loader(nullptr, AmpPanel::Width, AmpPanel::Height, AmpPanel::FrameRate);
    for (auto _ : state) {
        state.PauseTiming();
        IBitmapCache::Clear();
        state.ResumeTiming();
        for (const PanelImage& image : PanelImages) {
            const IBitmapStrip strip = loader.LoadStrip(image.id, image.name, image.frames);
            if (!strip.image) {
                state.SkipWithError((std::string("image ") + image.name + " is missing from this build").c_str());
                return;
            }
            benchmark::DoNotOptimize(strip.image);
        }
    }
    // The panels built afterwards find the images decoded, as in a host.
    CountCalls(state);
}

// A user at 200 % opening the first editor of the process: the 1x and 2x
// images decoded from an empty cache, and the whole panel drawn once.
void Decode200Benchmark(State& state)
{
    std::unique_ptr<IOffscreenEditor> editor;
    for (auto _ : state) {
        state.PauseTiming();
        editor.reset(); // the last iteration's, untimed
        IBitmapCache::Clear();
        editor = std::make_unique<IOffscreenEditor>(nullptr, AmpPanel::Width, AmpPanel::Height, AmpPanel::FrameRate);
        state.ResumeTiming();
        AmpPanel::Build(*editor);
        editor->SetSystemScale(2.0);
        editor->CreateSurface();
        editor->MarkAllControlsDirty();
        editor->RedrawArea(WholePanel);
        benchmark::ClobberMemory();
    }
    CountCalls(state);
}

void FullRedrawBenchmark(State& state, double scale)
{
    HostedPanel panel(scale);
    if (!panel.Ready()) {
        state.SkipWithError(panel.Error().c_str());
        return;
    }
    IOffscreenEditor& editor = panel.Editor();
    for (auto _ : state) {
        editor.MarkAllControlsDirty();
        editor.RedrawArea(WholePanel);
        benchmark::ClobberMemory();
    }
    CountCalls(state);
}

// A host's automation of Drive reaching the pixels: the control takes the value,
// the dirty area is collected and redrawn, as the window's timer does it.
void KnobRedrawBenchmark(State& state, double scale)
{
    HostedPanel panel(scale);
    if (!panel.Ready()) {
        state.SkipWithError(panel.Error().c_str());
        return;
    }
    IOffscreenEditor& editor = panel.Editor();
    // A value from the plug-in keeps its control dirty for one more pass: two
    // passes leave the panel clean, as two timer ticks after opening do.
    editor.MarkAllControlsDirty();
    editor.RedrawArea(WholePanel);
    editor.RedrawArea(WholePanel);

    // Two values in turn, in different frames, so every call is a real change.
    const double values[2] = {0.25, 0.75};
    const int knob = AmpPanel::FirstKnobIndex + 1;
    editor.ApplyParameterFromPlugin(AmpPanel::DriveParam, values[1], true);
    IRectangle probe;
    if (!editor.CollectDirtyArea(probe) || !(probe == editor.Control(knob)->Area())) {
        state.SkipWithError("a Drive change does not make the Drive knob alone dirty");
        return;
    }
    editor.RedrawArea(probe);

    unsigned turn = 0;
    for (auto _ : state) {
        editor.ApplyParameterFromPlugin(AmpPanel::DriveParam, values[turn & 1u], true);
        ++turn;
        IRectangle area;
        editor.CollectDirtyArea(area);
        editor.RedrawArea(area);
        benchmark::ClobberMemory();
    }
    CountCalls(state);
}

// The four panel images at 150 %, resampled from the 2x set decoded beforehand.
void Prepare150Benchmark(State& state)
{
    std::vector<std::unique_ptr<IMemorySurface>> sources;
    for (const ImageAt150& image : ImagesAt150) {
        const std::string path = std::string(TARNWELL_BENCH_RESOURCES_DIR) + "/" + image.file;
        sources.push_back(DecodePngFile(path));
        if (!sources.back()) {
            state.SkipWithError(("cannot decode " + path).c_str());
            return;
        }
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const ImageAt150& image = ImagesAt150[i];
            const std::unique_ptr<IMemorySurface> scaled(
                ResampleStrip(*sources[i], image.frames, image.frameWidth, image.frameHeight));
            if (!scaled) {
                state.SkipWithError((std::string("resampling ") + image.file + " failed").c_str());
                return;
            }
            benchmark::DoNotOptimize(scaled->Pixels());
        }
    }
    CountCalls(state);
}

void PrintRow(const SummaryReporter& reporter, const char* title, const char* name, double scale, const char* unit,
              double target)
{
    const auto value = reporter.Value(name, "per_call");
    if (!value) {
        std::printf("  %-44s %s\n", title, Missing(reporter, name).c_str());
        return;
    }
    const double least = reporter.Minimum(name, "per_call").value_or(*value);
    std::printf("  %-44s %9.2f %9.2f %-3s   target <= %g %s: %s\n", title, *value * scale, least * scale, unit,
                target * scale, unit, *value <= target ? "met" : "MISSED");
}

} // namespace

void RegisterEditorBenchmarks(const Configure& configure)
{
    configure(benchmark::RegisterBenchmark(DecodeImages, &DecodeBenchmark));
    configure(benchmark::RegisterBenchmark(FullRedraw, [](State& state) { FullRedrawBenchmark(state, 1.0); }));
    configure(benchmark::RegisterBenchmark(KnobRedraw, [](State& state) { KnobRedrawBenchmark(state, 1.0); }));
    configure(benchmark::RegisterBenchmark(Prepare150, &Prepare150Benchmark));
    configure(benchmark::RegisterBenchmark(Decode200, &Decode200Benchmark));
    configure(benchmark::RegisterBenchmark(FullRedraw200, [](State& state) { FullRedrawBenchmark(state, 2.0); }));
    configure(benchmark::RegisterBenchmark(KnobRedraw200, [](State& state) { KnobRedrawBenchmark(state, 2.0); }));
}

void PrintEditorSummary(const SummaryReporter& reporter)
{
    std::printf("\n  %-44s %9s %9s\n", "editor, headless 432 x 357, own images", "median", "min");
    PrintRow(reporter, "decode the four images (cache cleared)", DecodeImages, 1e3, "ms", DecodeTargetSeconds);
    PrintRow(reporter, "full-panel redraw (all controls dirty)", FullRedraw, 1e6, "us", FullRedrawTargetSeconds);
    PrintRow(reporter, "one knob: host value to pixels", KnobRedraw, 1e6, "us", KnobTargetSeconds);
    PrintRow(reporter, "prepare the four images at 150 % from 2x", Prepare150, 1e3, "ms", Prepare150TargetSeconds);
    if (const auto decoded = reporter.Value(Decode200, "per_call"))
        std::printf("  %-44s %9.2f %9s ms   (no target; a 100 %% user never loads the 2x set)\n",
                    "decode 1x and 2x, first draw at 200 %", *decoded * 1e3, "");
    const auto full = reporter.Value(FullRedraw, "per_call");
    const auto full200 = reporter.Value(FullRedraw200, "per_call");
    if (full && full200)
        std::printf("  %-44s %9.2f %9s us   %.2f times 100 %%, target <= %.1f: %s\n", "full-panel redraw at 200 %",
                    *full200 * 1e6, "", *full200 / *full, FullRedrawAt200MostRatio,
                    *full200 / *full <= FullRedrawAt200MostRatio ? "met" : "MISSED");
    PrintRow(reporter, "one knob at 200 %: host value to pixels", KnobRedraw200, 1e6, "us", KnobAt200TargetSeconds);
}

} // namespace bench
