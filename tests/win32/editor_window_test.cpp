// The editor opened by a host through the dispatcher: where its window sits,
// what it shows first, how fast, and the screenshots of the panel.
#include "WindowTestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

using namespace wintest;

namespace {

// Converts a steady-clock duration to fractional milliseconds, so the printed timings keep
// sub-millisecond precision.
double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Expects the captured editor to match the reference panel for these values and about state, pixel
// for pixel; a named screenshot is written before the comparison, so a mismatch still leaves the
// image behind.
void ExpectPanel(HWND editor, const Values& values, bool aboutShown, const char* screenshot = nullptr)
{
    const Image shown = Capture(editor);
    if (screenshot) {
        EXPECT_TRUE(WritePng(ArtefactPath(screenshot), shown)) << ArtefactPath(screenshot);
    }
    const Difference d = Compare(shown, ReferencePanel(values, aboutShown));
    EXPECT_EQ(d.count, 0) << Describe(d);
}

} // namespace

TEST(EditorWindow, OpensAsAChildOfTheHostWindowAndPaintsThePanelAtOnce)
{
    EditorSession s;
    ASSERT_TRUE(s.instance.Effect()) << Library().Error();
    EXPECT_EQ(s.instance.Effect()->flags, 0x1019);
    ERect rect{};
    ASSERT_TRUE(s.instance.EditorRect(rect));
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.left, 0);
    // The reported editor rect is 432 by 357, the size the opened window is checked to have below.
    EXPECT_EQ(rect.bottom, 357);
    EXPECT_EQ(rect.right, 432);
    EXPECT_FALSE(EditorClassRegistered());

    // Splits the open call from the first full paint: opened is taken when effEditOpen returns,
    // painted after Drain has emptied the queue.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(s.Open());
    const auto opened = std::chrono::steady_clock::now();
    Drain(); // the first paint comes with the empty queue
    const auto painted = std::chrono::steady_clock::now();

    HWND editor = s.Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(EditorClassRegistered());
    char title[32] = {};
    GetWindowTextA(editor, title, sizeof title);
    EXPECT_STREQ(title, "Tarnwell");
    EXPECT_EQ(GetParent(editor), s.frame.Handle());
    const LONG style = GetWindowLongA(editor, GWL_STYLE);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_TRUE(style & WS_VISIBLE);
    RECT r{};
    GetWindowRect(editor, &r);
    // The frame's client origin in screen coordinates; the editor's window rect must start there,
    // at the frame's top-left corner.
    POINT origin{0, 0};
    ClientToScreen(s.frame.Handle(), &origin);
    EXPECT_EQ(r.left, origin.x);
    EXPECT_EQ(r.top, origin.y);
    EXPECT_EQ(r.right - r.left, 432);
    EXPECT_EQ(r.bottom - r.top, 357);

    ExpectPanel(editor, s.Current(), false, "editor-default.png");
    std::printf("[ FIGURE   ] effEditOpen call %.2f ms; effEditOpen to the first complete paint %.2f ms\n",
                Milliseconds(opened - start), Milliseconds(painted - start));
}

TEST(EditorWindow, TicksTwentyFourTimesASecond)
{
    EditorSession s;
    ASSERT_TRUE(s.Open());
    Drain();
    HWND editor = s.Editor();
    // A first tick makes the count below start from a running timer rather than from the open.
    ASSERT_TRUE(PumpTicks(editor, 1));
    // The mean over two seconds: near 1000 / 24, with room for a busy machine
    // but not for another rate.
    const int before = Ticks(editor).count;
    const auto start = std::chrono::steady_clock::now();
    PumpFor(2000);
    const int ticks = Ticks(editor).count - before;
    ASSERT_GT(ticks, 0);
    // Example: 48 ticks in 2000 ms give about 41.7 ms, inside 38 to 48; 20 ticks a second (50 ms)
    // or 30 (33.3 ms) would fall outside.
    const double interval = Milliseconds(std::chrono::steady_clock::now() - start) / ticks;
    std::printf("[ FIGURE   ] %d ticks in %.0f ms: %.1f ms apart on average\n", ticks,
                Milliseconds(std::chrono::steady_clock::now() - start), interval);
    EXPECT_GE(interval, 38.0) << ticks << " ticks";
    EXPECT_LE(interval, 48.0) << ticks << " ticks";
}

TEST(EditorWindow, ShowsHostSettingsAndTheScreenshotsOfThePanel)
{
    EditorSession s;
    ASSERT_TRUE(s.Open());
    Drain();
    HWND editor = s.Editor();
    s.instance.SetParameter(1, 0.8f);
    s.instance.SetParameter(4, 0.0f);
    // Two ticks pass before the capture so the values the host set have been drawn.
    ASSERT_TRUE(PumpTicks(editor, 2));
    ExpectPanel(editor, s.Current(), false, "editor-drive-0.8-clean.png");

    input::Click(s.Centre(kLogoArea));
    ASSERT_TRUE(PumpTicks(editor, 2));
    ExpectPanel(editor, s.Current(), true, "editor-about.png");
}

TEST(EditorWindow, OpeningAgainWithoutCloseKeepsOneWindowAtTheOrigin)
{
    EditorSession s;
    ASSERT_TRUE(s.Open());
    Drain();
    HWND first = s.Editor();
    // Moving the first window off the origin shows the second open places a new window at 0,0
    // rather than keeping the moved one.
    SetWindowPos(first, nullptr, 12, 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(s.Open());
    Drain();
    HWND second = s.Editor();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(IsWindow(first));
    // No editor window follows the new one among the frame's children, and the first is destroyed.
    EXPECT_EQ(FindWindowExA(s.frame.Handle(), second, "TarnwellWndClass", nullptr), nullptr);
    RECT r{};
    GetWindowRect(second, &r);
    POINT origin{0, 0};
    ClientToScreen(s.frame.Handle(), &origin);
    EXPECT_EQ(r.left, origin.x);
    EXPECT_EQ(r.top, origin.y);
    EXPECT_EQ(r.right - r.left, 432);
    ExpectPanel(second, s.Current(), false);
    // The close must also unregister the window class once no editor is left.
    s.Close();
    EXPECT_FALSE(EditorClassRegistered());
}
