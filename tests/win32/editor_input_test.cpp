// Playing the amplifier from its editor with the system's own mouse input: the
// knobs, the wheel, the switch, the about panel, and the host moving a knob
// from another thread.
#include "OpenEditorTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace wintest;

namespace {

constexpr VstInt32 kBegin = audioMasterBeginEdit;
constexpr VstInt32 kEnd = audioMasterEndEdit;
constexpr VstInt32 kAutomate = audioMasterAutomate;

class PlayedEditor : public OpenEditorTest {
protected:
    void SetUp() override
    {
        OpenEditorTest::SetUp();
        s.host.Traffic().Clear();
    }

    // Shown as the reference panel draws these values, after the next two ticks.
    void ExpectShown(const Values& values, bool about = false)
    {
        ASSERT_TRUE(PumpTicks(editor, 2));
        const Difference d = Compare(Capture(editor), ReferencePanel(values, about));
        EXPECT_EQ(d.count, 0) << Describe(d);
    }

};

} // namespace

TEST_F(PlayedEditor, DraggingAKnobUp72PixelsTurnsItFromHalfToFull)
{
    const POINT c = s.Centre(KnobArea(0));
    input::MoveTo(c);
    input::Button(false, true);
    Drain();
    // 9 pixels a step: 9 / 36 / 4 = 0.0625 each, reported as it goes.
    for (int step = 1; step <= 8; ++step) {
        input::MoveTo({c.x, c.y - 9 * step});
        Drain();
    }
    input::Button(false, false);
    Drain();

    EXPECT_EQ(s.instance.GetParameter(0), 1.0f);
    std::vector<EditCall> expected{{kBegin, 0, 0.0f}};
    for (int step = 1; step <= 8; ++step) expected.push_back({kAutomate, 0, static_cast<float>(0.5 + 0.0625 * step)});
    expected.push_back({kEnd, 0, 0.0f});
    EXPECT_EQ(EditCalls(s.host), expected) << Describe(EditCalls(s.host));
    ExpectShown({1.0, 0.5, 0.5, 0.5, 1.0});
}

TEST_F(PlayedEditor, TheWheelStepsAKnobByNotches)
{
    struct Case {
        int delta;
        bool shift;
        double expected; // Drive after the wheel message
    };
    const Case cases[] = {
        {120, false, 0.51},  // one notch, 0.01
        {119, false, 0.51},  // short of a notch: nothing yet
        {1, false, 0.52},    // ... until the deltas make one
        {-240, false, 0.50}, // two notches down (a turn back starts afresh)
        {120, true, 0.501},  // shift: a tenth
    };
    std::vector<EditCall> expected;
    double before = s.instance.GetParameter(1);
    for (const Case& c : cases) {
        if (c.shift) input::Key(VK_SHIFT, true);
        input::Wheel(s.Centre(KnobArea(1)), c.delta);
        if (c.shift) input::Key(VK_SHIFT, false);
        Drain();
        EXPECT_NEAR(s.instance.GetParameter(1), c.expected, 1e-6) << "delta " << c.delta;
        if (c.expected != before)
            expected.insert(expected.end(), {{kBegin, 1, 0.0f},
                                             {kAutomate, 1, static_cast<float>(s.instance.GetParameter(1))},
                                             {kEnd, 1, 0.0f}});
        before = c.expected;
    }
    // Each notch is a gesture of its own; a message short of a notch reports nothing.
    EXPECT_EQ(EditCalls(s.host), expected) << Describe(EditCalls(s.host));
}

TEST_F(PlayedEditor, ADoubleClickReturnsAKnobToHalf)
{
    s.instance.SetParameter(2, 0.9f);
    input::DoubleClick(s.Centre(KnobArea(2)));
    Drain();
    EXPECT_EQ(s.instance.GetParameter(2), 0.5f);
    // Press, release, double-click, release: the click is an empty gesture, the
    // double-click one of its own, the last release ends nothing.
    const std::vector<EditCall> expected{{kBegin, 2, 0.0f},    {kEnd, 2, 0.0f}, {kBegin, 2, 0.0f},
                                         {kAutomate, 2, 0.5f}, {kEnd, 2, 0.0f}};
    EXPECT_EQ(EditCalls(s.host), expected) << Describe(EditCalls(s.host));
    ExpectShown({0.5, 0.5, 0.5, 0.5, 1.0});
}

TEST_F(PlayedEditor, AClickOnTheSwitchChangesChannelFromTheNextBlock)
{
    // Two more instances hear the same blocks: one told by its host to go
    // clean at the same point, one left dirty.
    EditorSession toldClean(560, 140), stayedDirty(560, 140);
    s.ProcessBlock();
    toldClean.ProcessBlock();
    stayedDirty.ProcessBlock();

    input::Click(s.Centre(kSwitchArea));
    Drain();
    toldClean.instance.SetParameter(4, 0.0f);
    EXPECT_EQ(s.instance.GetParameter(4), 0.0f);
    // The switch steps on the press itself, inside the gesture the press opened.
    const std::vector<EditCall> expected{{kBegin, 4, 0.0f}, {kAutomate, 4, 0.0f}, {kEnd, 4, 0.0f}};
    EXPECT_EQ(EditCalls(s.host), expected) << Describe(EditCalls(s.host));

    const std::vector<float> clicked = s.ProcessBlock();
    EXPECT_EQ(clicked, toldClean.ProcessBlock());
    EXPECT_NE(clicked, stayedDirty.ProcessBlock());
    ExpectShown({0.5, 0.5, 0.5, 0.5, 0.0});

    input::Click(s.Centre(kSwitchArea));
    Drain();
    EXPECT_EQ(s.instance.GetParameter(4), 1.0f);
}

TEST_F(PlayedEditor, TheLogoOpensTheAboutPanelAndAClickInsideClosesIt)
{
    const Values values = s.Current();
    // Hidden, the panel's place belongs to the background.
    input::Click(s.Screen(200, 200));
    ExpectShown(values, false);
    input::Click(s.Centre(kLogoArea));
    ExpectShown(values, true);
    // The controls above the panel stay reachable while it is shown.
    input::Click(s.Centre(kSwitchArea));
    Drain();
    EXPECT_EQ(s.instance.GetParameter(4), 0.0f);
    input::Click(s.Screen(200, 200));
    ExpectShown(s.Current(), false);
    // The panel itself tells the host nothing.
    for (const EditCall& c : EditCalls(s.host)) EXPECT_EQ(c.index, 4);
}

TEST_F(PlayedEditor, HostAutomationFromAnotherThreadShowsWithinTwoTicks)
{
    std::thread automation([&] { s.instance.SetParameter(3, 0.9f); });
    automation.join();
    const Image want = ReferencePanel({0.5, 0.5, 0.5, 0.9, 1.0}).Crop(KnobArea(3));
    int ticks = 0;
    bool shown = false;
    while (!shown && ticks < 2) {
        ASSERT_TRUE(PumpTicks(editor, 1));
        ++ticks;
        shown = Compare(Capture(editor).Crop(KnobArea(3)), want).count == 0;
    }
    EXPECT_TRUE(shown) << "not shown after " << ticks << " ticks";
    // The host is not told back what it set.
    EXPECT_TRUE(EditCalls(s.host).empty()) << Describe(EditCalls(s.host));
}

TEST_F(PlayedEditor, CostOfATickIdleAndWhileAKnobIsDragged)
{
    ResetTicks(editor);
    ASSERT_TRUE(PumpTicks(editor, 24));
    const TickStats idle = Ticks(editor);

    const POINT c = s.Centre(KnobArea(1));
    input::MoveTo(c);
    input::Button(false, true);
    Drain();
    ResetTicks(editor);
    for (int tick = 0; tick < 24; ++tick) {
        // Up and down by a few pixels, so every tick has a knob to draw.
        input::MoveTo({c.x, c.y - (tick % 2 == 0 ? 6 : 0)});
        ASSERT_TRUE(PumpTicks(editor, 1));
    }
    const TickStats dragged = Ticks(editor);
    input::Button(false, false);
    Drain();

    std::printf("[ FIGURE   ] editor tick, nothing changed: mean %.3f ms, max %.3f ms over %d ticks\n",
                idle.totalMs / idle.count, idle.maxMs, idle.count);
    std::printf("[ FIGURE   ] editor tick, knob dragged: mean %.3f ms, max %.3f ms over %d ticks\n",
                dragged.totalMs / dragged.count, dragged.maxMs, dragged.count);
    // A tick must fit well within its 41 ms.
    EXPECT_LT(dragged.totalMs / dragged.count, 20.0);
}
