// The editor's figures on this machine, printed for the notes: time to first
// paint and the cost of an idle call, with nothing changing and with a knob
// being dragged; and screenshots of the Linux editor under build/<tree>/artefacts.
#include "X11TestSupport.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <numeric>

namespace {

using namespace x11test;

struct Timings {
    std::vector<double> ms;
    double Median()
    {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0.0 : ms[ms.size() / 2];
    }
    double Mean() const { return ms.empty() ? 0.0 : std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size(); }
    double Max() const { return ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()); }
};

double TimedIdle(const PluginEditor& plugin)
{
    const auto start = std::chrono::steady_clock::now();
    plugin.Idle();
    return MillisecondsSince(start);
}

TEST(Figures, FirstPaintAndIdleCost)
{
    TestScreen screen;
    ASSERT_TRUE(screen.Usable()) << screen.Problem() << ": needs an X display with XTEST (run under xvfb-run)";
    PluginEditor plugin;
    ASSERT_TRUE(plugin.Created());
    const Window parent = screen.CreateParent(100, 100);
    const Picture panel = ReferencePanel(plugin.Values());

    // First paint: the open call and the first idle call, which draws and shows
    // the whole panel; then until the test's own connection sees it.
    Timings openAndIdle, visible;
    for (int round = 0; round < 10; ++round) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(plugin.Open(parent));
        plugin.Idle();
        openAndIdle.ms.push_back(MillisecondsSince(start));
        const Window editor = screen.OnlyChild(parent);
        while (Difference(screen.Grab(editor), panel) != "" && MillisecondsSince(start) < 3000) plugin.Idle();
        visible.ms.push_back(MillisecondsSince(start));
        ASSERT_EQ(Difference(screen.Grab(editor), panel), "");
        plugin.Close();
    }

    ASSERT_TRUE(plugin.Open(parent));
    const Window editor = screen.OnlyChild(parent);
    ASSERT_EQ(plugin.ShowsPanel(screen, editor), "");

    // Nothing changing: a host idling every 2 ms for a second (some of these
    // calls are ticks that find nothing to draw).
    Timings quiet;
    for (int i = 0; i < 500; ++i) {
        quiet.ms.push_back(TimedIdle(plugin));
        Pause(2);
    }

    // A knob being dragged up and down, the pointer moving every 2 ms.
    screen.MoveTo(editor, 235, 47);
    screen.Press(Button1);
    Timings dragging;
    for (int i = 0; i < 500; ++i) {
        screen.MoveTo(editor, 235, 47 - (i % 72 < 36 ? i % 36 : 36 - i % 36));
        dragging.ms.push_back(TimedIdle(plugin));
        Pause(2);
    }
    screen.Release(Button1);
    plugin.IdleFor(60);

    std::printf("[figures] first paint: open + first idle call %.2f ms (median of 10, max %.2f); "
                "seen by another client %.2f ms\n",
                openAndIdle.Median(), openAndIdle.Max(), visible.Median());
    std::printf("[figures] idle call, nothing changing: mean %.4f ms, median %.4f ms, max %.3f ms\n", quiet.Mean(),
                quiet.Median(), quiet.Max());
    std::printf("[figures] idle call, knob dragged: mean %.4f ms, median %.4f ms, max %.3f ms\n", dragging.Mean(),
                dragging.Median(), dragging.Max());
    RecordProperty("first_paint_ms", std::to_string(openAndIdle.Median()));
    RecordProperty("idle_quiet_ms", std::to_string(quiet.Mean()));
    RecordProperty("idle_dragging_ms", std::to_string(dragging.Mean()));
    EXPECT_TRUE(Gestures(plugin.Traffic()).size() > 2) << "the drag reached the plug-in";
}

TEST(Figures, Screenshots)
{
    TestScreen screen;
    ASSERT_TRUE(screen.Usable()) << screen.Problem();
    PluginEditor plugin;
    ASSERT_TRUE(plugin.Created());
    const float values[] = {0.7f, 0.35f, 0.6f, 0.45f, 1.0f};
    for (int i = 0; i < 5; ++i) plugin.Plugin().SetParameter(i, values[i]);
    const Window parent = screen.CreateParent(100, 100);
    ASSERT_TRUE(plugin.Open(parent));
    const Window editor = screen.OnlyChild(parent);
    ASSERT_EQ(plugin.ShowsPanel(screen, editor), "");

    const std::string folder = TARNWELL_ARTEFACTS_DIR;
    mkdir(folder.c_str(), 0755);
    EXPECT_TRUE(WritePng(folder + "/editor-linux.png", screen.Grab(editor), PanelWidth, PanelHeight));

    // The value entry of the Level knob with a number typed in.
    screen.Click(editor, 195, 47, Button3);
    ASSERT_TRUE(plugin.IdleUntil([&] { return screen.OnlyChild(editor) != 0; }));
    const Window field = screen.OnlyChild(editor);
    screen.Click(field, 18, 18);
    screen.Type("0.25");
    plugin.IdleFor(100);
    EXPECT_TRUE(WritePng(folder + "/editor-linux-entry.png", screen.Grab(editor), PanelWidth, PanelHeight));
    screen.Tap(XK_Escape);
    ASSERT_TRUE(plugin.IdleUntil([&] { return screen.Children(editor).empty(); }));

    // The channel list, then the about panel.
    screen.Click(editor, 154, 50, Button3);
    ASSERT_TRUE(plugin.IdleUntil([&] { return screen.OnlyChild(editor) != 0; }));
    plugin.IdleFor(100);
    EXPECT_TRUE(WritePng(folder + "/editor-linux-list.png", screen.Grab(editor), PanelWidth, PanelHeight));
    screen.Tap(XK_Escape);
    ASSERT_TRUE(plugin.IdleUntil([&] { return screen.Children(editor).empty(); }));
    screen.Click(editor, 200, 200, Button3); // the scale menu
    ASSERT_TRUE(plugin.IdleUntil([&] { return screen.OnlyChild(editor) != 0; }));
    plugin.IdleFor(100);
    EXPECT_TRUE(WritePng(folder + "/editor-linux-menu.png", screen.Grab(editor), PanelWidth, PanelHeight));
    screen.Tap(XK_Escape);
    ASSERT_TRUE(plugin.IdleUntil([&] { return screen.Children(editor).empty(); }));
    screen.Click(editor, 30, 290);
    EXPECT_EQ(plugin.ShowsPanel(screen, editor, true), "");
    EXPECT_TRUE(WritePng(folder + "/editor-linux-about.png", screen.Grab(editor), PanelWidth, PanelHeight));
    std::printf("[figures] screenshots in %s\n", folder.c_str());
}

} // namespace
