// The plug-in library's editor under a real X server, driven as a Linux host
// drives it: the library loaded by path, the editor opened into a window of the
// test's own connection, idle calls from the test's thread, the user's input
// faked through XTEST.
#include "EditBrackets.h"
#include "X11TestSupport.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

using namespace x11test;

constexpr int LevelX = 195, DriveX = 235, LowX = 275, HighX = 315, KnobY = 47;
constexpr int SwitchX = 154, SwitchY = 50;

// An instance with its editor open in a parent window at (100, 100) of the screen.
class OpenEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.Usable()) << screen.Problem() << ": needs an X display with XTEST (run under xvfb-run)";
        ASSERT_TRUE(TarnwellModule().Loaded()) << TarnwellModule().Error();
        ASSERT_TRUE(plugin.Created());
        parent = screen.CreateParent(100, 100);
        ASSERT_TRUE(plugin.Open(parent));
        editor = screen.OnlyChild(parent);
        ASSERT_NE(editor, 0u);
        ASSERT_EQ(plugin.ShowsPanel(screen, editor), "");
        plugin.Traffic().Clear();
    }
    void TearDown() override
    {
        // No button or key stays down for the next test.
        if (screen.Usable()) {
            screen.Release(Button1);
            screen.Release(Button3);
        }
    }

    // Idles until the host has seen exactly this many gestures and reports.
    std::vector<std::string> GesturesAfterIdling(std::size_t count)
    {
        plugin.IdleUntil([&] { return Gestures(plugin.Traffic()).size() >= count; }, 2000);
        plugin.IdleFor(60);
        return Gestures(plugin.Traffic());
    }

    // The value-entry window, once the editor shows one.
    Window EntryWindow()
    {
        Window entry = 0;
        plugin.IdleUntil([&] { return (entry = screen.OnlyChild(editor)) != 0; }, 2000);
        return entry;
    }
    bool EntryGone()
    {
        return plugin.IdleUntil([&] { return screen.Children(editor).empty(); }, 2000);
    }

    TestScreen screen;
    PluginEditor plugin;
    Window parent = 0;
    Window editor = 0;
};

TEST(PluginLibrary, DeclaresItsEditor)
{
    PluginEditor plugin;
    ASSERT_TRUE(plugin.Created()) << TarnwellModule().Error();
    EXPECT_EQ(plugin.Plugin().Effect()->flags, 0x1019);
    ERect rect{};
    ASSERT_TRUE(plugin.Plugin().EditorRect(rect));
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 432);
    EXPECT_EQ(rect.bottom, 357);
}

TEST_F(OpenEditor, IsAChildOfTheHostWindowShowingThePanel)
{
    int x = -1, y = -1, w = 0, h = 0;
    ASSERT_TRUE(screen.Geometry(editor, x, y, w, h));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 432);
    EXPECT_EQ(h, 357);
    EXPECT_EQ(screen.Name(editor), "Tarnwell");
    // Nothing changes, nothing is reported: idling is quiet.
    plugin.IdleFor(150);
    EXPECT_TRUE(Gestures(plugin.Traffic()).empty());
}

TEST_F(OpenEditor, KnobDragReportsBeginAutomateEnd)
{
    screen.MoveTo(editor, DriveX, KnobY);
    screen.Press(Button1);
    // 72 pixels up is half the knob's range: 0.5 to 1.0.
    for (int step = 1; step <= 4; ++step) {
        screen.MoveTo(editor, DriveX, KnobY - 18 * step);
        plugin.IdleFor(10);
    }
    screen.Release(Button1);
    const std::vector<std::string> g = GesturesAfterIdling(3);
    EXPECT_FLOAT_EQ(plugin.Value(1), 1.0f);
    ASSERT_GE(g.size(), 3u);
    EXPECT_EQ(g.front(), "begin 1");
    EXPECT_EQ(g.back(), "end 1");
    EXPECT_EQ(g[g.size() - 2], "automate 1 1.000");
    for (std::size_t i = 1; i + 1 < g.size(); ++i) EXPECT_EQ(g[i].rfind("automate 1 ", 0), 0u) << g[i];
    EXPECT_EQ(plugin.ShowsPanel(screen, editor), "");
}

TEST_F(OpenEditor, DragHoldsTheKnobOutsideTheWindow)
{
    screen.MoveTo(editor, LowX, KnobY);
    screen.Press(Button1);
    screen.MoveTo(editor, LowX, KnobY + 36); // a quarter down
    EXPECT_TRUE(plugin.IdleUntil([&] { return std::fabs(plugin.Value(2) - 0.25f) < 1e-6f; }));
    screen.MoveTo(editor, LowX, KnobY + 400); // well below the window
    EXPECT_TRUE(plugin.IdleUntil([&] { return plugin.Value(2) == 0.0f; }));
    screen.Release(Button1);
    const std::vector<std::string> g = GesturesAfterIdling(4);
    ASSERT_FALSE(g.empty());
    EXPECT_EQ(g.front(), "begin 2");
    EXPECT_EQ(g.back(), "end 2") << "the release outside the window still ends the edit";
    // Moving with no button down changes nothing.
    plugin.Traffic().Clear();
    screen.MoveTo(editor, LowX, KnobY - 30);
    plugin.IdleFor(80);
    EXPECT_TRUE(Gestures(plugin.Traffic()).empty());
}

TEST_F(OpenEditor, WheelNotchIsOneStep)
{
    screen.MoveTo(editor, LowX, KnobY);
    for (int i = 0; i < 3; ++i) screen.Click(editor, LowX, KnobY, Button4);
    screen.Click(editor, LowX, KnobY, Button5);
    EXPECT_TRUE(plugin.IdleUntil([&] { return std::fabs(plugin.Value(2) - 0.52f) < 1e-6f; })) << plugin.Value(2);
    // Shift makes it ten times finer.
    screen.Key(XK_Shift_L, true);
    screen.Click(editor, LowX, KnobY, Button4);
    screen.Key(XK_Shift_L, false);
    EXPECT_TRUE(plugin.IdleUntil([&] { return std::fabs(plugin.Value(2) - 0.521f) < 1e-6f; })) << plugin.Value(2);
    // Each notch is a gesture of its own.
    const std::vector<std::string> g = GesturesAfterIdling(15);
    EXPECT_EQ(g.size(), 15u);
    EXPECT_EQ(EditBracketFault(g), "") << ::testing::PrintToString(g);
    EXPECT_EQ(plugin.ShowsPanel(screen, editor), "");
}

TEST_F(OpenEditor, DoubleClickRestoresTheDefault)
{
    plugin.Plugin().SetParameter(3, 0.8f);
    screen.Click(editor, HighX, KnobY);
    screen.Click(editor, HighX, KnobY);
    EXPECT_TRUE(plugin.IdleUntil([&] { return plugin.Value(3) == 0.5f; }));
    // The first click is an empty gesture; the double-click restores inside its own.
    EXPECT_EQ(GesturesAfterIdling(5),
              (std::vector<std::string>{"begin 3", "end 3", "begin 3", "automate 3 0.500", "end 3"}));
    EXPECT_EQ(plugin.ShowsPanel(screen, editor), "");
}

TEST_F(OpenEditor, SlowOrDistantSecondClickIsNoDoubleClick)
{
    struct Case {
        const char* name;
        int secondX;
        int pauseMs;
    };
    for (const Case& c : {Case{"too slow", HighX, 500}, Case{"too far", HighX + 6, 0}}) {
        Pause(450); // no pairing with the case before
        plugin.Plugin().SetParameter(3, 0.8f);
        plugin.Traffic().Clear();
        screen.Click(editor, HighX, KnobY);
        plugin.IdleFor(20);
        Pause(c.pauseMs);
        screen.Click(editor, c.secondX, KnobY);
        EXPECT_EQ(GesturesAfterIdling(4), (std::vector<std::string>{"begin 3", "end 3", "begin 3", "end 3"}))
            << c.name;
        EXPECT_FLOAT_EQ(plugin.Value(3), 0.8f) << c.name;
    }
}

TEST_F(OpenEditor, SwitchFlipsTheChannel)
{
    ASSERT_EQ(plugin.Value(4), 1.0f); // Dirty
    screen.Click(editor, SwitchX, SwitchY);
    EXPECT_TRUE(plugin.IdleUntil([&] { return plugin.Value(4) == 0.0f; }));
    // The switch steps on the press itself, inside the gesture the press opened.
    EXPECT_EQ(GesturesAfterIdling(3), (std::vector<std::string>{"begin 4", "automate 4 0.000", "end 4"}));
    EXPECT_EQ(plugin.ShowsPanel(screen, editor), "");
    screen.Click(editor, SwitchX, SwitchY);
    EXPECT_TRUE(plugin.IdleUntil([&] { return plugin.Value(4) == 1.0f; }));
    EXPECT_EQ(plugin.ShowsPanel(screen, editor), "");
}

TEST_F(OpenEditor, LogoOpensTheAboutPanelAndAClickClosesIt)
{
    screen.Click(editor, 200, 200); // the grille: the background, nothing happens
    plugin.IdleFor(100);
    EXPECT_EQ(plugin.ShowsPanel(screen, editor, false), "");
    screen.Click(editor, 30, 290);
    EXPECT_EQ(plugin.ShowsPanel(screen, editor, true), "");
    screen.Click(editor, 200, 200);
    EXPECT_EQ(plugin.ShowsPanel(screen, editor, false), "");
    EXPECT_TRUE(Gestures(plugin.Traffic()).empty()) << "the about panel has no parameter";
}

TEST_F(OpenEditor, TypedValueCommitsOnEnter)
{
    struct Case {
        const char* typed;
        float expected;
    };
    // Text that is no number leaves the value alone.
    const Case cases[] = {{"0.25", 0.25f}, {"abc", 0.5f}, {"2", 1.0f}, {"-1", 0.0f}, {"0.7x", 0.5f}, {"0,75", 0.75f}};
    for (const Case& c : cases) {
        plugin.Plugin().SetParameter(0, 0.5f);
        plugin.Traffic().Clear();
        screen.Click(editor, LevelX, KnobY, Button3);
        const Window entry = EntryWindow();
        ASSERT_NE(entry, 0u) << c.typed;
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(screen.Geometry(entry, x, y, w, h));
        EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{177, 29, 36, 36})) << "over the knob";
        screen.Click(entry, 18, 18); // into the field
        plugin.IdleFor(20);
        screen.Type(c.typed);
        plugin.IdleFor(20);
        EXPECT_EQ(plugin.Value(0), 0.5f) << "nothing is applied before Enter";
        screen.Tap(XK_Return);
        EXPECT_TRUE(EntryGone()) << c.typed;
        plugin.IdleFor(20);
        EXPECT_FLOAT_EQ(plugin.Value(0), c.expected) << c.typed;
        char automate[32];
        std::snprintf(automate, sizeof automate, "automate 0 %.3f", static_cast<double>(c.expected));
        // The right click opens the field and begins nothing; the value typed is a gesture of its own.
        const std::vector<std::string> expected =
            c.expected == 0.5f ? std::vector<std::string>{} : std::vector<std::string>{"begin 0", automate, "end 0"};
        EXPECT_EQ(Gestures(plugin.Traffic()), expected) << c.typed;
    }
    EXPECT_EQ(plugin.ShowsPanel(screen, editor), "");
}

// Everything a user does in one session, as the host records it: every change
// inside a matched begin-edit and end-edit of its parameter, nothing nested,
// nothing left open, up to closing the editor in the middle of a drag.
TEST_F(OpenEditor, EveryChangeOfAWholeSessionSitsInsideItsOwnGesture)
{
    screen.Click(editor, SwitchX, SwitchY); // switch click
    EXPECT_TRUE(plugin.IdleUntil([&] { return plugin.Value(4) == 0.0f; }));
    plugin.Plugin().SetParameter(3, 0.8f);
    screen.Click(editor, HighX, KnobY); // double-click
    screen.Click(editor, HighX, KnobY);
    EXPECT_TRUE(plugin.IdleUntil([&] { return plugin.Value(3) == 0.5f; }));
    Pause(450);
    screen.Click(editor, LowX, KnobY, Button4); // wheel
    EXPECT_TRUE(plugin.IdleUntil([&] { return std::fabs(plugin.Value(2) - 0.51f) < 1e-6f; }));

    screen.Click(editor, LevelX, KnobY, Button3); // typed value
    ASSERT_NE(EntryWindow(), 0u);
    screen.Type("0.25");
    screen.Tap(XK_Return);
    EXPECT_TRUE(EntryGone());
    EXPECT_TRUE(plugin.IdleUntil([&] { return plugin.Value(0) == 0.25f; }));

    screen.Click(editor, SwitchX, SwitchY, Button3); // pick from the list
    ASSERT_NE(EntryWindow(), 0u);
    screen.Tap(XK_Down);
    screen.Tap(XK_Return);
    EXPECT_TRUE(EntryGone());
    EXPECT_TRUE(plugin.IdleUntil([&] { return plugin.Value(4) == 1.0f; }));

    screen.MoveTo(editor, DriveX, KnobY); // a right press over another knob during a drag
    screen.Press(Button1);
    screen.MoveTo(editor, HighX, KnobY - 10);
    EXPECT_TRUE(plugin.IdleUntil([&] { return plugin.Value(1) > 0.5f; }));
    screen.Press(Button3);
    screen.Release(Button3);
    plugin.IdleFor(60);
    EXPECT_EQ(screen.OnlyChild(editor), 0u) << "the right press opened nothing";
    screen.MoveTo(editor, HighX, KnobY - 20);
    plugin.IdleFor(60);
    plugin.Close(); // and the editor goes before the release
    screen.Release(Button1);

    const std::vector<std::string> g = Gestures(plugin.Traffic());
    EXPECT_EQ(EditBracketFault(g), "") << ::testing::PrintToString(g);
    EXPECT_EQ(std::count(g.begin(), g.end(), "begin 3"), 2) << "the double-click's first click, then its own";
    EXPECT_EQ(std::count(g.begin(), g.end(), "begin 1"), 1) << "the drag";
    EXPECT_EQ(g.back(), "end 1");
}

// Hosts forward no key presses to a plug-in's window: the field takes the
// keyboard while it is open, wherever the pointer is, and gives it back after.
TEST_F(OpenEditor, TypingWorksWithThePointerAnywhereAndTheFocusGoesBack)
{
    Display* d = screen.Connection();
    XSetInputFocus(d, parent, RevertToParent, CurrentTime);
    XSync(d, False);
    screen.Click(editor, DriveX, KnobY, Button3);
    ASSERT_NE(EntryWindow(), 0u);
    screen.MoveTo(parent, 420, 340); // the pointer leaves the field and the knobs
    plugin.IdleFor(30);
    screen.Type("0.3");
    screen.Tap(XK_Return);
    EXPECT_TRUE(EntryGone());
    EXPECT_FLOAT_EQ(plugin.Value(1), 0.3f);
    plugin.IdleFor(30);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    EXPECT_EQ(focus, parent) << "the keyboard goes back to where it was";
}

TEST_F(OpenEditor, TypingWithThePointerOverTheFieldNeedsNoClick)
{
    screen.Click(editor, DriveX, KnobY, Button3);
    ASSERT_NE(EntryWindow(), 0u);
    screen.Type("0.3");
    screen.Tap(XK_Return);
    EXPECT_TRUE(EntryGone());
    EXPECT_FLOAT_EQ(plugin.Value(1), 0.3f);
}

TEST_F(OpenEditor, EscapeOrARightClickCancels)
{
    for (const bool byEscape : {true, false}) {
        screen.Click(editor, HighX, KnobY, Button3);
        const Window entry = EntryWindow();
        ASSERT_NE(entry, 0u);
        screen.Click(entry, 18, 18);
        screen.Type("0.9");
        if (byEscape) screen.Tap(XK_Escape);
        else screen.Click(editor, 100, 200, Button3);
        EXPECT_TRUE(EntryGone());
        plugin.IdleFor(60);
        EXPECT_EQ(plugin.Value(3), 0.5f) << (byEscape ? "Escape" : "right click");
    }
    // The cancelling right click opened nothing and did not turn anything.
    for (const std::string& s : Gestures(plugin.Traffic())) EXPECT_EQ(s.rfind("automate", 0), std::string::npos) << s;
}

TEST_F(OpenEditor, ChannelListCommitsTheClickedEntry)
{
    screen.Click(editor, SwitchX, SwitchY, Button3);
    const Window list = EntryWindow();
    ASSERT_NE(list, 0u);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(screen.Geometry(list, x, y, w, h));
    // 8 * 5 + 24 pixels wide, hanging from the switch's vertical centre.
    EXPECT_EQ((std::vector<int>{x, y, w}), (std::vector<int>{122, 50, 64}));
    ASSERT_GT(h, 0);
    screen.Click(list, 20, h / 4); // first entry, "Clean"
    EXPECT_TRUE(EntryGone());
    EXPECT_EQ(plugin.Value(4), 0.0f);
    plugin.IdleFor(20);
    const std::vector<std::string> picked = Gestures(plugin.Traffic());
    EXPECT_EQ(EditBracketFault(picked), "") << ::testing::PrintToString(picked);
    ASSERT_GE(picked.size(), 2u);
    EXPECT_EQ(picked[picked.size() - 2], "automate 4 0.000");

    // By keyboard: the current entry is selected, Down moves to "Dirty".
    screen.Click(editor, SwitchX, SwitchY, Button3);
    const Window again = EntryWindow();
    ASSERT_NE(again, 0u);
    screen.MoveTo(again, w - 2, 2 * h); // below the list: hovering chooses nothing
    screen.Tap(XK_Down);
    screen.Tap(XK_Return);
    EXPECT_TRUE(EntryGone());
    EXPECT_EQ(plugin.Value(4), 1.0f);
    EXPECT_EQ(plugin.ShowsPanel(screen, editor), "");
}

TEST_F(OpenEditor, HostAutomationFromAnotherThreadShowsWithinTwoIdleCalls)
{
    std::thread automation([&] {
        for (int i = 0; i <= 200; ++i) plugin.Plugin().SetParameter(i % 4, static_cast<float>(i % 11) / 10.0f);
        plugin.Plugin().SetParameter(0, 0.8f);
    });
    automation.join();
    // A host idling at 24 calls a second.
    plugin.Idle();
    Pause(45);
    plugin.Idle();
    const Picture want = ReferencePanel(plugin.Values());
    std::string problem;
    const auto start = std::chrono::steady_clock::now();
    do {
        Pause(10); // the server may still be drawing; no more idle calls
        problem = Difference(screen.Grab(editor), want);
    } while (!problem.empty() && MillisecondsSince(start) < 1000);
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(Gestures(plugin.Traffic()).empty()) << "the host is not told back";
}

TEST_F(OpenEditor, CloseAndReopenKeepsThePanel)
{
    screen.Click(editor, SwitchX, SwitchY);
    EXPECT_TRUE(plugin.IdleUntil([&] { return plugin.Value(4) == 0.0f; }));
    plugin.Close();
    EXPECT_TRUE(screen.Children(parent).empty());
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(plugin.Open(parent)) << round;
        const Window reopened = screen.OnlyChild(parent);
        ASSERT_NE(reopened, 0u);
        EXPECT_EQ(plugin.ShowsPanel(screen, reopened), "") << round;
        plugin.Close();
        EXPECT_TRUE(screen.Children(parent).empty()) << round;
    }
    ASSERT_TRUE(plugin.Open(parent));
    editor = screen.OnlyChild(parent);
    EXPECT_EQ(plugin.ShowsPanel(screen, editor), "");
}

TEST_F(OpenEditor, OpeningAgainMovesTheWindowToTheNewParent)
{
    const Window other = screen.CreateParent(600, 100);
    ASSERT_TRUE(plugin.Open(other));
    EXPECT_TRUE(screen.Children(parent).empty());
    const Window moved = screen.OnlyChild(other);
    ASSERT_NE(moved, 0u);
    EXPECT_EQ(plugin.ShowsPanel(screen, moved), "");
    plugin.Close();
    screen.Destroy(other);
}

// However the editor goes while a knob is held, the host hears the end of the
// gesture, and nothing crashes: effEditClose, the host destroying its window
// first, a second effEditOpen into another window, effClose with the editor open.
TEST(ClosingMidDrag, EndsTheGestureWhicheverWayTheEditorGoes)
{
    TestScreen screen;
    ASSERT_TRUE(screen.Usable()) << screen.Problem();
    ASSERT_TRUE(TarnwellModule().Loaded()) << TarnwellModule().Error();
    for (const char* way : {"effEditClose", "window destroyed", "opened again", "effClose"}) {
        PluginEditor plugin;
        ASSERT_TRUE(plugin.Created());
        const Window parent = screen.CreateParent(100, 100);
        ASSERT_TRUE(plugin.Open(parent)) << way;
        const Window editor = screen.OnlyChild(parent);
        ASSERT_EQ(plugin.ShowsPanel(screen, editor), "") << way;
        plugin.Traffic().Clear();
        screen.MoveTo(editor, DriveX, KnobY);
        screen.Press(Button1);
        screen.MoveTo(editor, DriveX, KnobY - 20);
        EXPECT_TRUE(plugin.IdleUntil([&] { return plugin.Value(1) > 0.5f; })) << way;
        const std::string w = way;
        Window other = 0;
        if (w == "effEditClose") {
            plugin.Close();
        } else if (w == "window destroyed") {
            screen.Destroy(parent);
            plugin.IdleFor(100);
        } else if (w == "opened again") {
            other = screen.CreateParent(600, 100);
            ASSERT_TRUE(plugin.Open(other));
            plugin.IdleFor(50);
        } else {
            plugin.Plugin().CloseAbruptly();
        }
        screen.Release(Button1);
        if (w != "effClose") plugin.IdleFor(50);
        const std::vector<std::string> g = Gestures(plugin.Traffic());
        ASSERT_FALSE(g.empty()) << way;
        EXPECT_EQ(g.front(), "begin 1") << way;
        EXPECT_EQ(g.back(), "end 1") << way;
        EXPECT_EQ(EditBracketFault(g), "") << way << ": " << ::testing::PrintToString(g);
        if (other) {
            // The editor now lives in the new window, at its origin, and takes the wheel.
            const Window moved = screen.OnlyChild(other);
            ASSERT_NE(moved, 0u);
            int x = -1, y = -1, ww = 0, hh = 0;
            ASSERT_TRUE(screen.Geometry(moved, x, y, ww, hh));
            EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{0, 0}));
        }
    }
}

TEST_F(OpenEditor, HostDestroyingItsWindowFirstIsSurvived)
{
    screen.Destroy(parent);
    plugin.IdleFor(100);
    plugin.Close();
    parent = screen.CreateParent(100, 100);
    ASSERT_TRUE(plugin.Open(parent));
    editor = screen.OnlyChild(parent);
    EXPECT_EQ(plugin.ShowsPanel(screen, editor), "");
}

TEST(TwoInstances, OpenAtOnceAndIndependent)
{
    TestScreen screen;
    ASSERT_TRUE(screen.Usable()) << screen.Problem();
    PluginEditor a, b;
    ASSERT_TRUE(a.Created() && b.Created());
    const Window parentA = screen.CreateParent(50, 500);
    const Window parentB = screen.CreateParent(550, 500);
    ASSERT_TRUE(a.Open(parentA));
    ASSERT_TRUE(b.Open(parentB));
    const Window editorA = screen.OnlyChild(parentA);
    const Window editorB = screen.OnlyChild(parentB);
    ASSERT_NE(editorA, editorB);
    EXPECT_EQ(a.ShowsPanel(screen, editorA), "");
    EXPECT_EQ(b.ShowsPanel(screen, editorB), "");

    screen.Click(editorB, SwitchX, SwitchY);
    EXPECT_TRUE(b.IdleUntil([&] {
        a.Idle();
        return b.Value(4) == 0.0f;
    }));
    a.IdleFor(60);
    EXPECT_EQ(a.Value(4), 1.0f);
    EXPECT_TRUE(Gestures(a.Traffic()).empty());
    EXPECT_EQ(b.ShowsPanel(screen, editorB), "");

    a.Close();
    EXPECT_TRUE(screen.Children(parentA).empty());
    screen.Click(editorB, SwitchX, SwitchY);
    EXPECT_TRUE(b.IdleUntil([&] { return b.Value(4) == 1.0f; }));
    EXPECT_EQ(b.ShowsPanel(screen, editorB), "");
    b.Close();
}

// Open file descriptors of this process: an X connection is one.
int OpenDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++count;
        closedir(dir);
    }
    return count;
}

bool ProcessesSound(vsthost::Instance& instance)
{
    std::vector<float> in(512), out0(512), out1(512);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = 0.3f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    float* inputs[] = {in.data(), in.data()};
    float* outputs[] = {out0.data(), out1.data()};
    if (!instance.ProcessReplacing(inputs, outputs, 512)) return false;
    double energy = 0.0;
    for (float v : out0) {
        if (!std::isfinite(v)) return false;
        energy += static_cast<double>(v) * v;
    }
    return energy > 0.0;
}

TEST(WithoutDisplay, EditorOpenFailsAndTheAudioGoesOn)
{
    const char* previous = std::getenv("DISPLAY");
    const std::string saved = previous ? previous : "";
    unsetenv("DISPLAY");
    {
        TestScreen none;
        EXPECT_FALSE(none.Usable()) << "no display without DISPLAY";
    }
    PluginEditor plugin;
    ASSERT_TRUE(plugin.Created());
    plugin.Plugin().StartProcess();
    EXPECT_FALSE(plugin.Open(0x200001));
    plugin.Idle();
    plugin.Close();
    EXPECT_TRUE(ProcessesSound(plugin.Plugin()));
    plugin.Plugin().SetParameter(1, 0.9f);
    EXPECT_FLOAT_EQ(plugin.Value(1), 0.9f);
    if (previous) setenv("DISPLAY", saved.c_str(), 1);
}

TEST(WithoutEditor, NoXConnectionUntilTheEditorOpens)
{
    const int before = OpenDescriptors();
    {
        PluginEditor plugin;
        ASSERT_TRUE(plugin.Created());
        ERect rect{};
        EXPECT_TRUE(plugin.Plugin().EditorRect(rect));
        plugin.Plugin().StartProcess();
        EXPECT_TRUE(ProcessesSound(plugin.Plugin()));
        plugin.Idle(); // a host idling an editor it never opened
        EXPECT_EQ(OpenDescriptors(), before);

        TestScreen screen;
        ASSERT_TRUE(screen.Usable()) << screen.Problem();
        const int withScreen = OpenDescriptors();
        const Window parent = screen.CreateParent(700, 600);
        ASSERT_TRUE(plugin.Open(parent));
        EXPECT_EQ(OpenDescriptors(), withScreen + 1) << "the editor's own connection";
        plugin.Close();
        EXPECT_EQ(OpenDescriptors(), withScreen) << "closed with the window";
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(BadParent, WindowThatDoesNotExistFailsTheOpen)
{
    TestScreen screen;
    ASSERT_TRUE(screen.Usable()) << screen.Problem();
    PluginEditor plugin;
    ASSERT_TRUE(plugin.Created());
    const Window gone = screen.CreateParent(10, 10);
    screen.Destroy(gone);
    EXPECT_FALSE(plugin.Open(gone)) << "and the process is still here";
    EXPECT_FALSE(plugin.Open(0));
    const Window parent = screen.CreateParent(10, 10);
    ASSERT_TRUE(plugin.Open(parent));
    EXPECT_EQ(plugin.ShowsPanel(screen, screen.OnlyChild(parent)), "");
}

} // namespace
