// What tarnwell-play plays equals what tarnwell-render makes of the same signal,
// with and without its window; and the window's knobs change what it plays.
#include "PlayTestSupport.h"

// Before the test's own headers: Xlib's macros clash with GoogleTest's names.
#include "X11TestSupport.h"

using namespace playtest;

namespace {

constexpr std::size_t kLead = 4096; // silence before the notes, a whole number of periods
constexpr std::size_t kNotes = 24000;
constexpr std::size_t kMostDelayPeriods = 4;
const std::string kSettings = "--preset Dirty --param Drive=0.7 --param Low=0.6";
const std::vector<std::string> kPlayArgs = {"--preset", "Dirty", "--param", "Drive=0.7", "--param", "Low=0.6",
                                            "--fresh", "--input", "tester:out", "--output", "tester:in_left,tester:in_right"};

std::vector<std::string> WithGui(bool gui)
{
    std::vector<std::string> args = kPlayArgs;
    if (!gui) args.push_back("--no-gui");
    return args;
}

// The top-level window titled "Tarnwell" and the editor inside it.
struct PlayWindow {
    Window frame = 0;
    Window editor = 0;
};
PlayWindow FindPlayWindow(x11test::TestScreen& screen, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (Window w : screen.Children(DefaultRootWindow(screen.Connection())))
            if (screen.Name(w) == "Tarnwell" && screen.OnlyChild(w)) return {w, screen.OnlyChild(w)};
        if (Clock::now() > end) return {};
        Sleep(50);
    }
}

struct Case {
    int period;
    bool gui;
};

class PlayMatchesRender : public PlayTest, public ::testing::WithParamInterface<Case> {};

} // namespace

TEST_P(PlayMatchesRender, SampleForSampleOnceTheDelayIsTakenOut)
{
    const Case c = GetParam();
    std::optional<x11test::TestScreen> screen;
    if (c.gui) {
        screen.emplace();
        if (!screen->Usable()) GTEST_SKIP() << screen->Problem();
    }
    JackServer server(folder_, c.period);
    Tester tester;
    ASSERT_TRUE(tester.Ready()) << Slurp(folder_ / "jackd.log");
    ASSERT_EQ(tester.Period(), static_cast<std::uint32_t>(c.period));

    PlayProgram play(folder_, WithGui(c.gui));
    ASSERT_TRUE(tester.WaitConnected(10000)) << play.Log();
    ASSERT_TRUE(play.WaitForLog("48000 Hz, " + std::to_string(c.period) + " frames per period", 5000)) << play.Log();
    EXPECT_TRUE(play.WaitForLog("in <- tester:out; out_left -> tester:in_left, out_right -> tester:in_right", 5000))
        << play.Log();
    PlayWindow window;
    if (c.gui) {
        window = FindPlayWindow(*screen, 5000);
        ASSERT_NE(window.editor, 0u) << "no window titled Tarnwell with the editor inside";
    }

    const std::vector<float> signal = GuitarSignal(kLead, kNotes);
    // Rendered in blocks of the period: the plug-in adds its anti-denormal noise
    // by position within the block, which moves a few samples a second by one
    // float step between block sizes.
    const std::vector<float> rendered = Render(folder_, signal, c.period, kSettings);
    ASSERT_EQ(rendered.size(), signal.size()) << Slurp(folder_ / "render.log");
    // A mismatch during which JACK reported an xrun is worth another try; one
    // without is a fault.
    constexpr int kAttempts = 4;
    Alignment aligned;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt + 1));
        // The last attempt's notes must have died away in the filters first.
        if (attempt) Sleep(1000);
        const Tester::Recording recording = tester.Record(signal, signal.size() + kMostDelayPeriods * c.period);
        ASSERT_FALSE(recording.channels.empty()) << "the recording did not finish";
        EXPECT_EQ(recording.channels[0], recording.channels[1]) << "the two outputs differ";
        // Compared from the first note on: in the silence before it, both carry the
        // plug-in's tiny anti-denormal noise (about 1e-17) through filters that have
        // run for different times, the render's from its start and the program's
        // since it started playing.
        aligned = Align(recording.channels[0], rendered, kLead, c.period, kMostDelayPeriods);
        if (aligned.delay || !recording.xrun) break;
    }
    EXPECT_TRUE(aligned.delay) << aligned.problem;
    EXPECT_GT(RmsDb(rendered), -40.0) << "the notes are too quiet to tell anything";

    if (c.gui) {
        // The window's close button ends the program as Ctrl-C does.
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = window.frame;
        close.xclient.message_type = XInternAtom(screen->Connection(), "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = static_cast<long>(XInternAtom(screen->Connection(), "WM_DELETE_WINDOW", False));
        XSendEvent(screen->Connection(), window.frame, False, NoEventMask, &close);
        XFlush(screen->Connection());
        EXPECT_EQ(play.Exit(5000), 0) << play.Log();
    } else {
        EXPECT_EQ(play.Terminate(), 0) << play.Log();
    }
}

INSTANTIATE_TEST_SUITE_P(Periods, PlayMatchesRender,
                         ::testing::Values(Case{64, false}, Case{1024, false}, Case{64, true}, Case{1024, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.period) + (info.param.gui ? "Windowed" : "NoGui");
                         });

TEST_F(PlayTest, KnobDraggedInTheWindowChangesWhatIsPlayed)
{
    x11test::TestScreen screen;
    if (!screen.Usable()) GTEST_SKIP() << screen.Problem();
    JackServer server(folder_, 256);
    Tester tester;
    ASSERT_TRUE(tester.Ready());
    PlayProgram play(folder_, WithGui(true));
    ASSERT_TRUE(tester.WaitConnected(10000)) << play.Log();
    const PlayWindow window = FindPlayWindow(screen, 5000);
    ASSERT_NE(window.editor, 0u);

    const std::vector<float> signal = GuitarSignal(kLead, kNotes);
    const auto before = tester.Record(signal, signal.size() + kMostDelayPeriods * 256).channels;
    ASSERT_FALSE(before.empty());

    // Level, the first knob, dragged well down.
    screen.MoveTo(window.editor, AmpPanel::KnobX[0], AmpPanel::KnobY);
    screen.Press(Button1);
    for (int step = 1; step <= 6; ++step) {
        screen.MoveTo(window.editor, AmpPanel::KnobX[0], AmpPanel::KnobY + 10 * step);
        Sleep(30);
    }
    screen.Release(Button1);
    Sleep(200);

    const auto after = tester.Record(signal, signal.size() + kMostDelayPeriods * 256).channels;
    ASSERT_FALSE(after.empty());
    EXPECT_LT(RmsDb(after[0]), RmsDb(before[0]) - 3.0) << "turning Level down did not make it quieter";
    ASSERT_EQ(play.Terminate(), 0) << play.Log();
    // The plug-in took the knob's value as from a host, and kept it.
    const auto level = SavedValue(folder_, AmpPanel::LevelParam);
    ASSERT_TRUE(level);
    EXPECT_LT(*level, 0.5);
}
