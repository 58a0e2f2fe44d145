// The controls: frame choice, knob gearing, wheel steps, switch stepping,
// double-click defaults, the flags that drive redrawing, hiding, greying and
// the overlay panel.
#include "EditBrackets.h"
#include "EditorTestSupport.h"
#include "IBitmapControls.h"
#include "IKnobControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// The cases pin down the nearest frame with halves rounding up: for 65 frames the value is scaled
// by 64, so 1/128 lands exactly on the step from frame 1 to 2 and 0.5 gives frame 33. Values
// outside 0..1 are clamped, and NaN or zero and one frame count give frame 1.
TEST(FrameChoice, ValueToFrame)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int frames;
        double value;
        int frame;
    };
    const Case cases[] = {
        {65, 0.0, 1},
        {65, 1.0 / 128 - 1e-9, 1},
        {65, 1.0 / 128, 2},
        {65, 0.5, 33},
        {65, 127.0 / 128 - 1e-9, 64},
        {65, 127.0 / 128, 65},
        {65, 1.0, 65},
        {65, 3.0, 65},
        {65, -0.2, 1},
        {65, nan, 1},
        {2, 0.49, 1},
        {2, 0.5, 2},
        {3, 0.5, 2},
        {1, 0.9, 1},
        {0, 0.9, 1},
    };
    // The streamed frames and value name the failing case.
    for (const Case& c : cases) EXPECT_EQ(FrameForValue(c.frames, c.value), c.frame) << c.frames << " " << c.value;
}

// One control of each kind on a plug-in with the amplifier's parameters. The
// editor is attached, so every bound control holds its parameter's value and
// default.
class ControlTest : public ::testing::Test {
protected:
    // The controls are added before the plug-in is attached, so attaching gives each bound one its
    // value and first default.
    ControlTest()
    {
        editor = new RecordingEditor(&plugin);
        // The knob and the unbound control share one strip and one surface.
        knobStrip = editor->LoadStrip(AmpPanel::KnobImageId, AmpPanel::KnobImageName, 65);
        knob = new IKnobMultiControl(&plugin, 177, 29, 0, knobStrip);
        lever = new ISwitchControl(&plugin, 139, 35, 4, editor->LoadStrip(AmpPanel::SwitchImageId, AmpPanel::SwitchImageName, 2),
                                   {BlendAlpha, 1.0f});
        // Index -1 binds no parameter, so this control never gets a value or a default from the
        // plug-in.
        unbound = new IKnobMultiControl(&plugin, 0, 200, -1, knobStrip);
        editor->AddControl(knob);
        editor->AddControl(lever);
        editor->AddControl(unbound);
        plugin.AttachEditor(editor);
        plugin.events.clear();
        plugin.automations.clear();
    }

    // Brings the knob to a value as the host would.
    void KnobFromHost(double v) { editor->ApplyParameterFromPlugin(0, v, true); }

    // Frame the knob shows after a full draw pass.
    int KnobFrameDrawn()
    {
        // Turns the last source row back into a frame, e.g. srcY 576 / 36 + 1 = 17, and gives 0
        // when nothing was drawn there.
        editor->blits.clear();
        editor->RedrawArea({0, 0, 432, 357});
        const auto blits = editor->BlitsAt(knob->Area());
        return blits.empty() ? 0 : blits.back().srcY / 36 + 1;
    }

    PanelTestEffect plugin;
    RecordingEditor* editor;
    IBitmapStrip knobStrip;
    IKnobMultiControl* knob;
    ISwitchControl* lever;
    IKnobMultiControl* unbound;
};

TEST_F(ControlTest, ConstructionFromStrips)
{
    EXPECT_EQ(knob->Area(), (IRectangle{177, 29, 213, 65}));
    EXPECT_EQ(knob->HitArea(), knob->Area());
    EXPECT_EQ(knob->DragDirection(), IKnobControl::Vertical);
    EXPECT_EQ(knob->Gearing(), 4.0);
    EXPECT_EQ(knob->Blend().method, BlendAlpha);
    EXPECT_EQ(knob->Blend().weight, 1.0f);
    EXPECT_EQ(lever->Area(), (IRectangle{139, 35, 169, 65}));
    // With no parameter the control stays at 0.0, with -1.0 as its default and dirty from
    // construction.
    EXPECT_EQ(unbound->Value(), 0.0);
    EXPECT_EQ(unbound->DefaultValue(), -1.0);
    EXPECT_TRUE(unbound->IsDirty());
    EXPECT_EQ(knob->ClampLow(), 0.0);
    EXPECT_EQ(knob->ClampHigh(), 1.0);
}

TEST_F(ControlTest, KnobFollowsTheDrawnValue)
{
    // 0.25 scaled by 64 is 16, hence frame 17.
    const std::pair<double, int> cases[] = {{0.0, 1}, {0.5, 33}, {0.25, 17}, {127.0 / 128, 65}, {1.0, 65}};
    for (const auto& [value, frame] : cases) {
        KnobFromHost(value);
        EXPECT_EQ(KnobFrameDrawn(), frame) << value;
    }
}

// A knob 36 high with gearing 4 needs 144 pixels for the full range, so 36 pixels is 0.25. With
// control or shift held each pixel moves ten times as far: 9 pixels give 0.625 instead of 0.0625.
TEST_F(ControlTest, KnobDragGearing)
{
    struct Case {
        const char* what;
        double start;
        int dy;
        IMouseKeys keys;
        double end;
    };
    const Case cases[] = {
        {"up 144 sweeps the range", 0.0, -144, LeftButton(), 1.0},
        {"up 200 stops at the top", 0.0, -200, LeftButton(), 1.0},
        {"down lowers", 0.5, 36, LeftButton(), 0.25},
        {"down past the bottom stops at 0", 0.5, 300, LeftButton(), 0.0},
        {"control: ten times as far per pixel", 0.0, -9, LeftWithControl(), 0.625},
        {"shift as well", 0.5, 9, LeftWithShift(), 0.5 - 0.625},
    };
    for (const Case& c : cases) {
        KnobFromHost(c.start);
        plugin.automations.clear();
        // The press starts at the knob's centre; the drag moves straight up or down.
        editor->HandleMouseDown(195, 47, c.keys);
        editor->HandleMouseDrag(195, 47 + c.dy, c.keys);
        editor->HandleMouseUp(195, 47 + c.dy, {});
        // Ends below 0 or above 1 are clamped, e.g. the shift case 0.5 - 0.625 expects 0.
        const double expected = std::fmin(1.0, std::fmax(0.0, c.end));
        EXPECT_NEAR(knob->Value(), expected, 1e-12) << c.what;
        // A whole drag is reported as a single automation, carrying the final value.
        ASSERT_EQ(plugin.automations.size(), 1u) << c.what;
        EXPECT_EQ(plugin.automations[0].normalized, knob->Value()) << c.what;
    }
    // The last case left the knob at 0, and the value reached the plug-in's parameter 0.
    EXPECT_EQ(plugin.Parameter(0)->value, 0.0);
}

// A horizontal knob 50 wide with gearing 2 needs 100 pixels for the full range. A sideways move of
// 20 gives 0.2, and the vertical move of -100 is ignored.
TEST_F(ControlTest, HorizontalKnobUsesWidthAndSideways)
{
    class SideKnob : public IKnobControl {
    public:
        using IKnobControl::IKnobControl;
        bool Draw(IEditorGraphics&) override { return true; }
    };
    SideKnob side(&plugin, {0, 0, 50, 10}, 2, IKnobControl::Horizontal, 2.0, {});
    side.MouseDrag(0, 0, 20, -100, LeftButton());
    EXPECT_DOUBLE_EQ(side.Value(), 0.2);
    EXPECT_EQ(plugin.LastAutomated(), side.Value());

    // A knob with no extent cannot be turned, and does not report a broken value.
    SideKnob flat(&plugin, {5, 5, 5, 5}, 2, IKnobControl::Horizontal, 2.0, {});
    flat.MouseDrag(0, 0, 20, 0, LeftButton());
    EXPECT_EQ(flat.Value(), 0.0);
    EXPECT_EQ(plugin.LastAutomated(), 0.0);
}

// Each notch moves 0.01, or 0.001 with control or shift, e.g. 0.5 plus 2 notches gives 0.52.
// Results are clamped, so 0.02 down 3 stops at 0 and 0.995 up 1 at 1.0.
TEST_F(ControlTest, WheelStepsAndClamps)
{
    struct Case {
        double start;
        int steps;
        IMouseKeys keys;
        double end;
    };
    const Case cases[] = {
        {0.02, -3, {}, 0.0},
        {0.5, 2, {}, 0.52},
        {0.5, 2, LeftWithControl(), 0.502},
        {0.5, -1, LeftWithShift(), 0.499},
        {0.995, 1, {}, 1.0},
        {0.3, 0, {}, 0.3},
    };
    for (const Case& c : cases) {
        KnobFromHost(c.start);
        // (190, 40) is on the knob, so the wheel reaches it through the editor's hit test.
        editor->HandleWheel(190, 40, c.keys, c.steps);
        EXPECT_NEAR(knob->Value(), c.end, 1e-12) << c.start << " " << c.steps;
        EXPECT_EQ(plugin.LastAutomated(), knob->Value());
    }
    EXPECT_EQ(plugin.automations.size(), std::size(cases)); // a zero step still reports
    // Each notch outside a drag is a gesture of its own.
    EXPECT_EQ(plugin.HostEvents().size(), 3 * plugin.automations.size());
    EXPECT_EQ(EditBracketFault(plugin.HostEvents()), "");
}

TEST_F(ControlTest, SwitchStepsWrapsAndPromptsOnRightClick)
{
    EXPECT_EQ(lever->Value(), 1.0); // Dirty when attached
    editor->HandleMouseDown(150, 50, LeftButton());
    editor->HandleMouseUp(150, 50, {});
    EXPECT_EQ(lever->Value(), 0.0);
    editor->HandleMouseDown(150, 50, LeftButton());
    editor->HandleMouseUp(150, 50, {});
    EXPECT_EQ(lever->Value(), 1.0);
    EXPECT_EQ(plugin.HostEvents(), (Events{"begin 4", "automate 4", "end 4", "begin 4", "automate 4", "end 4"}));

    // A right click opens the text entry for the parameter and reports the
    // unchanged value again, inside a gesture that the release will end.
    plugin.events.clear();
    // The gesture stays open across the prompt and is closed only by the release below.
    editor->HandleMouseDown(150, 50, RightButton());
    ASSERT_EQ(editor->textEntries.size(), 1u);
    EXPECT_EQ(editor->textEntries[0].control, lever);
    EXPECT_EQ(editor->textEntries[0].parameter, plugin.Parameter(4));
    EXPECT_EQ(lever->Value(), 1.0);
    EXPECT_TRUE(lever->RedrawPending());
    EXPECT_EQ(plugin.HostEvents(), (Events{"begin 4", "automate 4"}));
    EXPECT_EQ(plugin.LastAutomated(), 1.0);
    editor->HandleMouseUp(150, 50, {});
    EXPECT_EQ(plugin.HostEvents(), (Events{"begin 4", "automate 4", "end 4"}));

    // Three frames walk 0, 1/2, 1 and wrap.
    ISwitchControl three(&plugin, 0, 0, -1, editor->LoadStrip(50, "three.png", 3), {});
    std::vector<double> seen;
    for (int i = 0; i < 4; ++i) {
        // Calling MouseDown directly skips the editor's hit test and the gesture reports.
        three.MouseDown(0, 0, LeftButton());
        seen.push_back(three.Value());
    }
    EXPECT_EQ(seen, (std::vector<double>{0.5, 1.0, 0.0, 0.5}));
}

TEST_F(ControlTest, DoubleClickRestoresTheFirstValueFromThePlugin)
{
    // Never given a value: nothing happens.
    unbound->DoubleClick(0, 0, LeftButton());
    EXPECT_EQ(unbound->Value(), 0.0);

    KnobFromHost(0.9); // later values do not move the default
    knob->DoubleClick(0, 0, LeftButton());
    EXPECT_EQ(knob->Value(), 0.5);
    EXPECT_EQ(plugin.LastAutomated(), 0.5);
    EXPECT_EQ(knob->DefaultValue(), 0.5);
    // The click moves the switch from 1.0 to 0.0; the double-click brings back the default 1.0.
    lever->MouseDown(0, 0, LeftButton());
    lever->DoubleClick(0, 0, LeftButton());
    EXPECT_EQ(lever->Value(), 1.0);
}

TEST_F(ControlTest, ValuesFromThePluginAndFromTextEntry)
{
    // The first value counts even when it equals the current one.
    unbound->MarkClean();
    EXPECT_FALSE(unbound->IsDirty());
    unbound->SetValueFromPlugin(0.0);
    EXPECT_TRUE(unbound->IsDirty());
    EXPECT_TRUE(unbound->RedrawPending());
    EXPECT_EQ(unbound->DefaultValue(), 0.0);
    unbound->MarkClean();
    unbound->MarkClean();
    // After two MarkClean calls, a repeat of the same value leaves the control clean.
    unbound->SetValueFromPlugin(0.0);
    EXPECT_FALSE(unbound->IsDirty());
    unbound->SetValueFromPlugin(0.4);
    EXPECT_TRUE(unbound->IsDirty());
    EXPECT_EQ(unbound->Value(), 0.4);
    EXPECT_TRUE(plugin.automations.empty()); // the plug-in side is not told back

    knob->MarkClean();
    knob->MarkClean();
    // An unchanged value from the text box is neither marked nor reported.
    knob->SetValueFromUserInput(0.5);
    EXPECT_FALSE(knob->IsDirty());
    EXPECT_TRUE(plugin.automations.empty());
    knob->SetValueFromUserInput(0.25);
    EXPECT_TRUE(knob->IsDirty());
    EXPECT_TRUE(knob->RedrawPending());
    EXPECT_EQ(plugin.LastAutomated(), 0.25);
    // Out of range from the text box: clamped before it is reported.
    knob->SetValueFromUserInput(7.0);
    EXPECT_EQ(knob->Value(), 1.0);
    EXPECT_EQ(plugin.LastAutomated(), 1.0);
}

// The rectangle is half open: the left and top edges hit, the right and bottom do not, and an
// empty rectangle never hits.
TEST(ControlHit, HitRectangleRules)
{
    class Plain : public IControl {
    public:
        explicit Plain(const IRectangle& r) : IControl(nullptr, r, -1, {}) {}
        bool Draw(IEditorGraphics&) override { return true; }
    };
    EXPECT_FALSE(Plain(IRectangle{}).IsHit(0, 0));
    const Plain square({0, 0, 10, 10});
    EXPECT_TRUE(square.IsHit(0, 0));
    EXPECT_TRUE(square.IsHit(9, 9));
    EXPECT_FALSE(square.IsHit(10, 5));
    EXPECT_FALSE(square.IsHit(5, 10));
    EXPECT_FALSE(square.IsHit(-1, 5));
}

TEST_F(ControlTest, HiddenAndGreyed)
{
    knob->MarkClean();
    knob->MarkClean();
    // Hiding marks the control for redraw, skips its blit, so KnobFrameDrawn gives 0, and takes it
    // out of hit testing.
    knob->SetHidden(true);
    EXPECT_TRUE(knob->IsHidden());
    EXPECT_TRUE(knob->IsDirty());
    EXPECT_TRUE(knob->RedrawPending());
    EXPECT_EQ(KnobFrameDrawn(), 0);
    EXPECT_EQ(editor->ControlAt(190, 40), -1);
    knob->SetHidden(false);

    knob->SetGrayed(true);
    // Greying lowers the blend weight to 0.25, which the blit uses, and also stops the knob being
    // hit.
    EXPECT_EQ(knob->Blend().weight, 0.25f);
    KnobFrameDrawn();
    ASSERT_EQ(editor->BlitsAt(knob->Area()).size(), 1u);
    EXPECT_EQ(editor->BlitsAt(knob->Area())[0].blend.weight, 0.25f);
    EXPECT_EQ(editor->ControlAt(190, 40), -1);
    knob->SetGrayed(false);
    EXPECT_EQ(knob->Blend().weight, 1.0f);
    // Ungreyed, the knob is control 0 under the point again.
    EXPECT_EQ(editor->ControlAt(190, 40), 0);
}

TEST_F(ControlTest, PromptNeedsAParameterAndAGraphicsEditor)
{
    unbound->PromptForValue();
    EXPECT_TRUE(editor->textEntries.empty());
    knob->PromptForValue();
    ASSERT_EQ(editor->textEntries.size(), 1u);
    EXPECT_EQ(editor->textEntries[0].parameter, plugin.Parameter(0));

    // While a box is open no second one opens.
    knob->PromptForValue();
    EXPECT_EQ(editor->textEntries.size(), 1u);
    editor->CloseValueEntry();

    // A control on no editor, or one bound past the parameters.
    PanelTestEffect bare;
    // Bound to a plug-in with no editor, the prompt can only mark a redraw.
    IKnobMultiControl lonely(&bare, 0, 0, 0, knobStrip);
    lonely.PromptForValue();
    EXPECT_TRUE(lonely.RedrawPending());
    // Index 12 is past the five parameters, so no box opens and nothing new is logged.
    auto* stray = new IKnobMultiControl(&plugin, 0, 0, 12, knobStrip);
    editor->AddControl(stray);
    stray->PromptForValue();
    EXPECT_EQ(editor->textEntries.size(), 1u);
    EXPECT_FALSE(editor->ValueEntryIsOpen());
}

TEST_F(ControlTest, ObserversHearOfChangesOncePerCollection)
{
    struct Counter : IObserver {
        int updates = 0;
        void Update() override { ++updates; }
    } counter, second;
    knob->AddObserver(&counter);
    knob->AddObserver(&second);
    // The knob is marked dirty once, so each observer must hear of it once across two collections.
    knob->MarkDirty(false);
    IRectangle area;
    editor->CollectDirtyArea(area);
    editor->CollectDirtyArea(area);
    EXPECT_EQ(counter.updates, 1);
    EXPECT_EQ(second.updates, 1);
    KnobFromHost(0.1);
    // A new value from the host makes the knob dirty again, giving one more notification.
    editor->CollectDirtyArea(area);
    EXPECT_EQ(counter.updates, 2);
}

TEST_F(ControlTest, OverlayTogglesBetweenItsTargetAndItsWholeArea)
{
    // The area comes from the 391 x 221 about image placed at (19, 97), giving 19..410 by 97..318.
    auto* panel = new IBitmapOverlayControl(&plugin, 19, 97, editor->LoadStrip(AmpPanel::AboutImageId, AmpPanel::AboutImageName, 1),
                                            {24, 282, 54, 312});
    // Three controls are already added, so this one gets index 3.
    EXPECT_EQ(editor->AddControl(panel), 3);
    EXPECT_EQ(panel->Area(), (IRectangle{19, 97, 410, 318}));
    EXPECT_EQ(panel->ParamIndex(), -1);
    EXPECT_EQ(panel->Blend().method, BlendAlpha);

    // Hidden: nothing drawn, only the target answers.
    editor->blits.clear();
    EXPECT_TRUE(panel->Draw(*editor));
    EXPECT_TRUE(editor->blits.empty());
    EXPECT_EQ(panel->HitArea(), panel->TargetArea());

    editor->HandleMouseDown(30, 290, LeftButton());
    editor->HandleMouseUp(30, 290, {});
    EXPECT_EQ(panel->Value(), 1.0);
    EXPECT_TRUE(panel->Draw(*editor));
    ASSERT_EQ(editor->blits.size(), 1u);
    EXPECT_EQ(editor->blits[0].dest, panel->Area());
    // A single-frame strip always blits from row 0.
    EXPECT_EQ(editor->blits[0].srcY, 0);
    EXPECT_EQ(panel->HitArea(), panel->Area());

    // Shown: it takes the clicks over what lies beneath, and a right click keeps it.
    editor->HandleMouseDown(190, 220, RightButton());
    editor->HandleMouseUp(190, 220, {});
    EXPECT_EQ(panel->Value(), 1.0);
    editor->HandleMouseDown(190, 220, LeftButton());
    editor->HandleMouseUp(190, 220, {});
    EXPECT_EQ(panel->Value(), 0.0);
    panel->Draw(*editor);
    // After the panel closes and is drawn, the hit area is back to the target.
    EXPECT_EQ(panel->HitArea(), panel->TargetArea());
    EXPECT_TRUE(plugin.HostEvents().empty());
    EXPECT_TRUE(editor->textEntries.empty());
}

} // namespace
