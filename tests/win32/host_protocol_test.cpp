// The editor against a host's protocol and lifetimes: every change the user
// makes inside a matched begin-edit and end-edit of its parameter, and the
// gesture ended however the window goes while a knob is held.
#include "EditBrackets.h"
#include "OpenEditorTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace wintest;

namespace {

class HostProtocol : public OpenEditorTest {
protected:
    void SetUp() override
    {
        OpenEditorTest::SetUp();
        s.host.Traffic().Clear();
    }

    // Left button down on a knob, dragged 20 pixels up.
    void HoldKnob(int knob)
    {
        input::MoveTo(s.Centre(KnobArea(knob)));
        input::Button(false, true);
        Drain();
        POINT up = s.Centre(KnobArea(knob));
        up.y -= 20;
        input::MoveTo(up);
        Drain();
    }
    // Replaces the open box's text and presses Enter.
    static void TypeIntoBox(HWND box, const char* text)
    {
        input::ClickInto(box);
        input::ReplaceText(text);
        input::Tap(VK_RETURN);
        PumpUntil([&] { return !IsWindow(box); });
    }
    // Right-clicks a knob and clicks into the box that opens: the box, focused,
    // or null.
    HWND OpenFocusedBox(int knob)
    {
        input::Click(s.Centre(KnobArea(knob)), true);
        Drain();
        HWND box = FindWindowExA(editor, nullptr, "EDIT", nullptr);
        if (!box) return nullptr;
        input::ClickInto(box);
        Drain();
        return GetFocus() == box ? box : nullptr;
    }
    std::string Bracketing() const
    {
        const std::vector<std::string> reports = EditReports(s.host);
        const std::string fault = EditBracketFault(reports);
        return fault.empty() ? "" : fault + " in " + ::testing::PrintToString(reports);
    }
};

} // namespace

TEST_F(HostProtocol, EveryChangeOfAWholeSessionSitsInsideItsOwnGesture)
{
    input::Click(s.Centre(kSwitchArea)); // switch click
    Drain();
    input::DoubleClick(s.Centre(KnobArea(2)));
    Drain();
    input::Wheel(s.Centre(KnobArea(3)), 120);
    Drain();

    input::Click(s.Centre(KnobArea(1)), true); // typed value
    Drain();
    HWND box = FindWindowExA(editor, nullptr, "EDIT", nullptr);
    ASSERT_NE(box, nullptr);
    TypeIntoBox(box, "0,25");
    EXPECT_EQ(s.instance.GetParameter(1), 0.25f);

    input::Click(s.Centre(kSwitchArea), true); // pick from the list by keyboard
    Drain();
    HWND list = FindWindowExA(editor, nullptr, "COMBOBOX", nullptr);
    ASSERT_NE(list, nullptr);
    SetFocus(list);
    input::Tap(VK_DOWN);
    PumpUntil([&] { return !IsWindow(list); });
    EXPECT_EQ(s.instance.GetParameter(4), 1.0f);

    HoldKnob(0); // a right press over another knob during a drag starts nothing
    input::MoveTo(s.Centre(KnobArea(3)));
    input::Button(true, true);
    input::Button(true, false);
    Drain();
    EXPECT_EQ(FindWindowExA(editor, nullptr, "EDIT", nullptr), nullptr);
    input::Button(false, false);
    Drain();

    const std::vector<EditCall> calls = EditCalls(s.host);
    EXPECT_EQ(Bracketing(), "");
    int begins = 0;
    for (const EditCall& c : calls) begins += c.opcode == audioMasterBeginEdit ? 1 : 0;
    // Switch, double-click (its first click too), wheel, typed value, the right
    // click on the switch (it reports the unchanged channel again), the pick, the drag.
    EXPECT_EQ(begins, 8) << Describe(calls);
}

TEST_F(HostProtocol, RightClickDroppingABoxWithoutTheFocusReportsNothing)
{
    input::Click(s.Centre(KnobArea(0)), true);
    Drain();
    HWND box = FindWindowExA(editor, nullptr, "EDIT", nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(GetFocus(), box);
    s.host.Traffic().Clear();
    input::Click(s.Centre(KnobArea(2)), true);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(box); }));
    PumpTicks(editor, 2);
    EXPECT_TRUE(EditCalls(s.host).empty()) << Describe(EditCalls(s.host));
    EXPECT_EQ(FindWindowExA(editor, nullptr, "EDIT", nullptr), nullptr) << "the cancelling click opened no new box";
}

// Touchpads and free-spinning wheels send deltas below a notch: they add up.
TEST_F(HostProtocol, SmoothScrollingAddsUpToNotches)
{
    for (int i = 0; i < 3; ++i) {
        input::Wheel(s.Centre(KnobArea(1)), 40);
        Drain();
        if (i < 2) EXPECT_TRUE(EditCalls(s.host).empty()) << "no report for no step";
    }
    EXPECT_NEAR(s.instance.GetParameter(1), 0.51, 1e-6);
    EXPECT_EQ(EditCalls(s.host).size(), 3u) << Describe(EditCalls(s.host));
    EXPECT_EQ(Bracketing(), "");
}

// Whichever way the window goes while a knob is held, the host hears the end,
// and a later editor has no stuck capture: the wheel over High moves High.
TEST(HostLifetimes, AGestureCutShortEndsForTheHost)
{
    for (const char* way : {"effEditClose", "effEditOpen again", "window destroyed", "capture taken", "effClose"}) {
        SCOPED_TRACE(way);
        const std::string w = way;
        auto s = std::make_unique<EditorSession>();
        ASSERT_TRUE(s->Open());
        Drain();
        ASSERT_TRUE(PumpTicks(s->Editor(), 1));
        s->host.Traffic().Clear();
        input::MoveTo(s->Centre(KnobArea(1)));
        input::Button(false, true);
        Drain();
        POINT up = s->Centre(KnobArea(1));
        up.y -= 20;
        input::MoveTo(up);
        Drain();
        ASSERT_GT(s->instance.GetParameter(1), 0.5f);

        if (w == "effEditClose") s->Close();
        else if (w == "effEditOpen again") ASSERT_TRUE(s->Open());
        else if (w == "window destroyed") s->frame.Destroy();
        else if (w == "capture taken") SetCapture(HostMainWindow());
        else s->instance.CloseAbruptly();
        Drain();
        const std::vector<std::string> reports = EditReports(s->host);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.front(), "begin 1");
        EXPECT_EQ(reports.back(), "end 1");
        EXPECT_EQ(EditBracketFault(reports), "") << ::testing::PrintToString(reports);
        input::Button(false, false);
        if (w == "capture taken") ReleaseCapture();
        Drain();
        EXPECT_EQ(EditReports(s->host), reports) << "the late release ends nothing more";

        if (w == "effEditClose" || w == "effEditOpen again" || w == "capture taken") {
            if (!s->Editor()) ASSERT_TRUE(s->Open());
            Drain();
            const float drive = s->instance.GetParameter(1);
            input::Wheel(s->Centre(KnobArea(3)), 120);
            Drain();
            EXPECT_NEAR(s->instance.GetParameter(3), 0.51, 1e-6);
            EXPECT_EQ(s->instance.GetParameter(1), drive);
        }
    }
}

// Opened into another host window, the editor sits at that window's origin.
TEST(HostLifetimes, OpeningIntoAnotherFrameSitsAtItsOrigin)
{
    EditorSession s(40, 140);
    ASSERT_TRUE(s.Open());
    Drain();
    Frame other(540, 140);
    ASSERT_NE(s.instance.OpenEditor(other.Handle()), false);
    Drain();
    HWND editor = FindWindowExA(other.Handle(), nullptr, "TarnwellWndClass", nullptr);
    ASSERT_NE(editor, nullptr);
    RECT r{};
    GetWindowRect(editor, &r);
    POINT origin{0, 0};
    ClientToScreen(other.Handle(), &origin);
    EXPECT_EQ(r.left, origin.x);
    EXPECT_EQ(r.top, origin.y);
    EXPECT_EQ(s.Editor(), nullptr) << "no editor left in the first frame";
    s.instance.CloseEditor();
}

// The panel answers every paint from its surface, also while the box has the
// focus: what another window uncovers is painted at once.
TEST_F(HostProtocol, UncoveredPartsArePaintedWhileTheBoxHasTheFocus)
{
    HWND box = OpenFocusedBox(0);
    ASSERT_NE(box, nullptr);

    // What another window left on the lower panel, and the system's request to
    // paint it anew once that window goes.
    const RECT lowerRect{0, 150, 432, 300};
    HDC dc = GetDC(editor);
    FillRect(dc, &lowerRect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(editor, dc);
    InvalidateRect(editor, &lowerRect, FALSE);
    PumpFor(100);
    EXPECT_EQ(GetFocus(), box);
    const IRectangle lower{0, 150, 432, 300};
    const Difference d = Compare(Capture(editor).Crop(lower), ReferencePanel(s.Current()).Crop(lower));
    EXPECT_EQ(d.count, 0) << Describe(d);
}

// Losing the focus puts the box back to following the value.
TEST_F(HostProtocol, ABoxThatLosesTheFocusFollowsTheValueAgain)
{
    HWND box = OpenFocusedBox(1);
    ASSERT_NE(box, nullptr);
    s.instance.SetParameter(1, 0.8f);
    ASSERT_TRUE(PumpTicks(editor, 3));
    char text[32] = {};
    GetWindowTextA(box, text, sizeof text);
    EXPECT_STREQ(text, "0.500") << "what the user may be typing is left alone";
    SetFocus(s.frame.Handle());
    Drain();
    s.instance.SetParameter(1, 0.3f);
    ASSERT_TRUE(PumpTicks(editor, 3));
    GetWindowTextA(box, text, sizeof text);
    EXPECT_EQ(std::string(text), s.instance.ParameterDisplay(1));
}
