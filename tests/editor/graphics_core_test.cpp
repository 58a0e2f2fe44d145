// The graphics core: rectangle rules, the control list, values from the plug-in,
// dirty collection, the draw pass, frame positions and the mouse routing.
#include "EditBrackets.h"
#include "EditorTestSupport.h"
#include "IBitmapControls.h"
#include "IKnobControls.h"
#include "EditorScale.h"
#include "TypedNumber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// Each case pairs a second rectangle with the overlap answer and the intersection that a must
// give. A rectangle that does not overlap yields the default-constructed empty rectangle, so the
// intersection is empty too. Rectangles are written left, top, right, bottom.
TEST(RectangleRules, OverlapIntersectionAndUnion)
{
    const IRectangle a{10, 10, 20, 20};
    struct Case {
        const char* what;
        IRectangle b;
        bool overlaps;
        IRectangle intersection;
    };
    // Read against a = {10,10,20,20}. Crossing the right edge, {15,0,30,12} keeps its own left and
    // bottom and takes a's top and right, giving {15,10,20,12}.
    const Case cases[] = {
        {"inside", {12, 12, 15, 15}, true, {12, 12, 15, 15}},
        {"crossing the right edge", {15, 0, 30, 12}, true, {15, 10, 20, 12}},
        // right >= left: touching the other's left or top edge counts.
        {"b starts at a's right edge", {20, 10, 30, 20}, true, {20, 10, 20, 20}},
        {"b starts at a's bottom edge", {10, 20, 20, 30}, true, {10, 20, 20, 20}},
        // left < right: touching on a's own left or top edge does not.
        {"b ends at a's left edge", {0, 10, 10, 20}, false, {}},
        {"b ends at a's top edge", {10, 0, 20, 10}, false, {}},
        {"apart", {30, 30, 40, 40}, false, {}},
        {"empty", {}, false, {}},
        {"no width but not empty", {15, 15, 15, 15}, true, {15, 15, 15, 15}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a.Overlaps(c.b), c.overlaps) << c.what;
        EXPECT_EQ(a.Intersection(c.b), c.intersection) << c.what;
    }
    // Two empty rectangles never overlap, even though they sit at the same spot.
    EXPECT_FALSE(IRectangle{}.Overlaps(IRectangle{}));

    // An empty rectangle on either side of Union leaves the other unchanged rather than pulling
    // the result towards the origin.
    EXPECT_EQ(IRectangle{}.Union(a), a);
    EXPECT_EQ(a.Union(IRectangle{}), a);
    // Union takes the smaller left and top and the larger right and bottom: lefts 10 and 30 give
    // 10, tops 10 and 5 give 5, rights 20 and 40 give 40, bottoms 20 and 15 give 20.
    EXPECT_EQ(a.Union(IRectangle{30, 5, 40, 15}), (IRectangle{10, 5, 40, 20}));
    // A rectangle at the origin with no size is empty, one elsewhere is not.
    EXPECT_EQ(a.Union(IRectangle{0, 0, 0, 5}), (IRectangle{0, 0, 20, 20}));
}

// An editor on a plug-in with the amplifier's parameters and a few plain
// controls: a background, two knobs bound to parameters 0 and 1 and a switch
// bound to 4. The plug-in owns the editor once attached.
class CoreTest : public ::testing::Test {
protected:
    // The background is set before any control is added, and the three controls are appended after
    // it. The knob strip is loaded with 65 frames and the switch strip with 2. Each knob is 36
    // pixels square, so knob A covers {100,100,136,136}.
    void SetUp() override
    {
        editor = new RecordingEditor(&plugin);
        editor->SetBackground(AmpPanel::BackgroundImageId, AmpPanel::BackgroundImageName);
        const IBitmapStrip knob = editor->LoadStrip(AmpPanel::KnobImageId, AmpPanel::KnobImageName, 65);
        knobA = new IKnobMultiControl(&plugin, 100, 100, 0, knob);
        knobB = new IKnobMultiControl(&plugin, 200, 100, 1, knob);
        const IBitmapStrip lever = editor->LoadStrip(AmpPanel::SwitchImageId, AmpPanel::SwitchImageName, 2);
        lever1 = new ISwitchControl(&plugin, 20, 20, 4, lever, {BlendAlpha, 1.0f});
        editor->AddControl(knobA);
        editor->AddControl(knobB);
        editor->AddControl(lever1);
        // The background is fetched only after the other controls are in, which shows that
        // SetBackground's control still sits at index 0.
        background = editor->Control(0);
    }

    // Until attached, the test owns the editor.
    void TearDown() override
    {
        // Once Attach has run, the editor belongs to the plug-in, so deleting it here as well
        // would free it twice.
        if (!attached) delete editor;
    }

    // Attaching pushes the parameter values into the bound controls. Clearing the logs afterwards
    // leaves each test seeing only what it causes itself.
    void Attach()
    {
        plugin.AttachEditor(editor);
        attached = true;
        plugin.events.clear();
        plugin.automations.clear();
    }

    // One timer tick: collect, then draw what is dirty.
    bool Tick()
    {
        // CollectDirtyArea returns false when no control is dirty. The false return is what lets
        // `while (Tick()) {}` run until the editor is clean.
        IRectangle area;
        if (!editor->CollectDirtyArea(area)) return false;
        editor->RedrawArea(area);
        return true;
    }

    PanelTestEffect plugin;
    RecordingEditor* editor = nullptr;
    bool attached = false;
    IControl* background = nullptr;
    IKnobMultiControl* knobA = nullptr;
    IKnobMultiControl* knobB = nullptr;
    ISwitchControl* lever1 = nullptr;
};

TEST_F(CoreTest, ConstructionAndTheControlList)
{
    // The frame rate defaults to 24. A negative rate also falls back to 24, while a positive one
    // such as 30 is kept.
    EXPECT_EQ(editor->FrameRate(), 24);
    EXPECT_EQ(RecordingEditor(&plugin, 10, 10, -3).FrameRate(), 24);
    EXPECT_EQ(RecordingEditor(&plugin, 10, 10, 30).FrameRate(), 30);
    // A capture index of -1 means no control holds the mouse.
    EXPECT_EQ(editor->CaptureIndex(), -1);

    // The background went in first but a later one still lands at index 0.
    ASSERT_EQ(editor->ControlCount(), 4);
    // The background takes its image's full 432 x 357 size and is bound to no parameter (-1). It
    // draws as a plain copy at full weight, and its image was loaded first as a single frame.
    EXPECT_EQ(background->Area(), (IRectangle{0, 0, 432, 357}));
    EXPECT_EQ(background->ParamIndex(), -1);
    EXPECT_EQ(background->Blend().method, BlendCopy);
    EXPECT_EQ(background->Blend().weight, 1.0f);
    EXPECT_EQ(editor->loads[0].frames, 1);

    // The recording editor reports the size stored here for image 7, so the next background comes
    // out 50 x 40.
    editor->imageSizes[7] = {50, 40};
    // A second background is inserted at index 0 and every earlier control moves up one place: the
    // old background goes to 1 and the switch to 4.
    editor->SetBackground(7, "other.png");
    ASSERT_EQ(editor->ControlCount(), 5);
    EXPECT_EQ(editor->Control(0)->Area(), (IRectangle{0, 0, 50, 40}));
    EXPECT_EQ(editor->Control(1), background);
    EXPECT_EQ(editor->Control(4), lever1);
    // Indexes past either end give nullptr instead of failing.
    EXPECT_EQ(editor->Control(5), nullptr);
    EXPECT_EQ(editor->Control(-1), nullptr);

    // A null control is refused with -1. A real one is appended and its new index, 5, is returned.
    EXPECT_EQ(editor->AddControl(nullptr), -1);
    EXPECT_EQ(editor->AddControl(new IKnobMultiControl(&plugin, 0, 0, 2, knobA->Strip())), 5);
}

// Attaching loads each bound control from its parameter: knob A gets parameter 0's 0.5 and the
// switch gets parameter 4's 1.0. One drawing surface is created.
TEST_F(CoreTest, ValuesFromThePluginReachOnlyTheBoundControls)
{
    Attach();
    EXPECT_EQ(knobA->Value(), 0.5);
    EXPECT_EQ(lever1->Value(), 1.0);
    EXPECT_EQ(editor->surfacesCreated, 1);

    // Real values are normalised with the parameter's range first.
    plugin.Parameter(1)->DefineContinuous("Gain", 0.0, -12.0, 12.0, 0.1, "dB");
    // With false the value is read as real and normalised over -12..12: (6 + 12) / 24 = 0.75. With
    // true it is already normalised and taken as it is.
    editor->ApplyParameterFromPlugin(1, 6.0, false);
    EXPECT_DOUBLE_EQ(knobB->Value(), 0.75);
    editor->ApplyParameterFromPlugin(1, 0.25, true);
    EXPECT_DOUBLE_EQ(knobB->Value(), 0.25);
    EXPECT_EQ(knobA->Value(), 0.5);

    // Indexes without a parameter, and parameters without a control, change nothing.
    editor->ApplyParameterFromPlugin(9, 0.1, true);
    editor->ApplyParameterFromPlugin(9, 0.1, false);
    editor->ApplyParameterFromPlugin(-1, 0.1, true);
    editor->ApplyParameterFromPlugin(3, 0.1, true);
    EXPECT_EQ(knobA->Value(), 0.5);
    EXPECT_EQ(lever1->Value(), 1.0);
    EXPECT_TRUE(plugin.HostEvents().empty()); // the host is not told back
}

TEST_F(CoreTest, DirtyAreaIsTheUnionOfDirtyControlAreas)
{
    // Draw until clean, so that each later collection starts from nothing dirty.
    Attach();
    while (Tick()) {}
    IRectangle area;
    EXPECT_FALSE(editor->CollectDirtyArea(area));
    EXPECT_TRUE(area.IsEmpty());

    // Only knob A is dirty, so the collected area is exactly its rectangle.
    knobA->MarkDirty(false);
    EXPECT_TRUE(editor->CollectDirtyArea(area));
    EXPECT_EQ(area, knobA->Area());

    // Collecting does not clean anything: knob A is still dirty. The area is the union of the
    // switch, from {20,20}, and knob A up to {136,136}.
    lever1->MarkDirty(false);
    area = {};
    EXPECT_TRUE(editor->CollectDirtyArea(area));
    EXPECT_EQ(area, (IRectangle{20, 20, 136, 136}));

    // A hidden control still counts, so what it covered gets repainted.
    editor->RedrawArea(area);
    knobB->SetHidden(true);
    area = {};
    EXPECT_TRUE(editor->CollectDirtyArea(area));
    EXPECT_EQ(area, knobB->Area());

    // Marking every control dirty brings in the background, whose area covers the whole panel.
    editor->MarkAllControlsDirty();
    area = {};
    EXPECT_TRUE(editor->CollectDirtyArea(area));
    EXPECT_EQ(area, (IRectangle{0, 0, 432, 357}));
}

TEST_F(CoreTest, DrawPassDrawsOverlappingControlsInListOrderAndCleansAll)
{
    Attach();
    // A full-panel pass blits every visible control in list order, background first, then presents
    // once.
    editor->RedrawArea({0, 0, 432, 357});
    ASSERT_EQ(editor->blits.size(), 4u);
    EXPECT_EQ(editor->blits[0].dest, background->Area());
    EXPECT_EQ(editor->blits[1].dest, knobA->Area());
    EXPECT_EQ(editor->blits[2].dest, knobB->Area());
    EXPECT_EQ(editor->blits[3].dest, lever1->Area());
    ASSERT_EQ(editor->presented.size(), 1u);

    // An area whose right edge touches knob B's left edge still draws knob B
    // (clipped to nothing); one a pixel short does not.
    knobA->MarkDirty(false);
    knobB->MarkDirty(false);
    editor->blits.clear();
    editor->RedrawArea({150, 100, 200, 136});
    ASSERT_EQ(editor->blits.size(), 2u);
    EXPECT_EQ(editor->blits[1].dest, knobB->Area());
    EXPECT_EQ(editor->DrawArea(), (IRectangle{150, 100, 200, 136}));
    editor->blits.clear();
    // Moving the right edge to 199 leaves knob B out of the pass, so only knob A is blitted. B is
    // still cleaned, because the pass cleans every control whether drawn or not.
    editor->RedrawArea({150, 100, 199, 136});
    EXPECT_EQ(editor->blits.size(), 1u);
    EXPECT_FALSE(knobB->IsDirty()); // cleaned though not drawn

    // Hidden controls are skipped; the result is the presentation's.
    knobA->SetHidden(true);
    editor->blits.clear();
    editor->presentResult = false;
    EXPECT_FALSE(editor->RedrawArea(knobA->Area()));
    ASSERT_EQ(editor->blits.size(), 1u);
    EXPECT_EQ(editor->blits[0].dest, background->Area());
}

// With no controls there is nothing to present, yet the pass still reports success.
TEST(CoreDrawPass, EmptyListPresentsNothing)
{
    PanelTestEffect plugin;
    RecordingEditor editor(&plugin);
    EXPECT_TRUE(editor.RedrawArea({0, 0, 10, 10}));
    EXPECT_TRUE(editor.presented.empty());
}

// A value from the plug-in sets a pending redraw. The first tick draws and clears the pending flag
// but leaves the control dirty. The second tick draws it once more and cleans it, and the third
// finds nothing to do.
TEST_F(CoreTest, ValueFromPluginKeepsTheControlDirtyForOneMorePass)
{
    Attach();
    while (Tick()) {}
    editor->ApplyParameterFromPlugin(0, 0.3, true);
    EXPECT_TRUE(knobA->RedrawPending());
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(knobA->IsDirty());
    EXPECT_FALSE(knobA->RedrawPending());
    editor->blits.clear();
    EXPECT_TRUE(Tick());
    EXPECT_EQ(editor->BlitsAt(knobA->Area()).size(), 1u);
    EXPECT_FALSE(Tick());
}

// The strip is 2340 pixels tall with 65 frames, so each frame row is 36 pixels high. Frame n
// starts at row 36 * (n - 1), for example 2304 for frame 65. The column is always 0, and the
// destination and blend pass through unchanged.
TEST_F(CoreTest, DrawFramePicksTheFrameRow)
{
    const IBitmapStrip knob = knobA->Strip(); // 36 x 2340, 65 frames
    const IBlendSpec blend{BlendAdd, 0.5f};
    for (int n = 1; n <= 65; ++n) {
        editor->blits.clear();
        EXPECT_TRUE(editor->DrawFrame(knob, {1, 2, 37, 38}, n, blend));
        ASSERT_EQ(editor->blits.size(), 1u);
        EXPECT_EQ(editor->blits[0].srcY, 36 * (n - 1)) << n;
        EXPECT_EQ(editor->blits[0].srcX, 0);
    }
    EXPECT_EQ(editor->blits[0].dest, (IRectangle{1, 2, 37, 38}));
    EXPECT_EQ(editor->blits[0].blend.method, BlendAdd);
    EXPECT_EQ(editor->blits[0].blend.weight, 0.5f);

    // Rows round to the nearest pixel when the height does not divide evenly.
    const IBitmapStrip uneven{knob.image, 10, 100, 3};
    const int expected[] = {0, 33, 67};
    for (int n = 1; n <= 3; ++n) {
        editor->blits.clear();
        editor->DrawFrame(uneven, {}, n, blend);
        EXPECT_EQ(editor->blits[0].srcY, expected[n - 1]);
    }
    // Frame 1, frame numbers below it, and single images start at the top.
    const IBitmapStrip single{knob.image, 36, 2340, 1};
    for (const auto& [strip, n] : {std::pair{knob, 0}, std::pair{knob, -4}, std::pair{single, 9}}) {
        editor->blits.clear();
        editor->DrawFrame(strip, {}, n, blend);
        EXPECT_EQ(editor->blits[0].srcY, 0);
    }
    // DrawFrame passes on the result of the blit it makes.
    editor->blitResult = false;
    EXPECT_FALSE(editor->DrawFrame(knob, {}, 2, blend));
}

TEST_F(CoreTest, DefaultLinesStrokeOpaqueWithoutAntialiasing)
{
    // VerticalLine takes x then the two y values, and HorizontalLine takes y then the two x
    // values. Both ends of each segment are recorded.
    EXPECT_TRUE(editor->VerticalLine({}, 5, 10, 20));
    EXPECT_TRUE(editor->HorizontalLine({}, 7, 1, 9));
    ASSERT_EQ(editor->lines.size(), 2u);
    const auto& v = editor->lines[0];
    EXPECT_EQ((std::vector<float>{v.x1, v.y1, v.x2, v.y2}), (std::vector<float>{5, 10, 5, 20}));
    const auto& h = editor->lines[1];
    EXPECT_EQ((std::vector<float>{h.x1, h.y1, h.x2, h.y2}), (std::vector<float>{1, 7, 9, 7}));
    for (const auto& line : editor->lines) {
        EXPECT_EQ(line.blend.method, BlendCopy);
        EXPECT_EQ(line.blend.weight, 1.0f);
        EXPECT_FALSE(line.antialias);
    }
}

TEST_F(CoreTest, HitTestRunsFromTheLastControl)
{
    // The extra knob at x 118 covers {118,100,154,136}. It overlaps knob A from x 118 to 136 and
    // comes later in the list.
    Attach();
    // A second knob over knob A's right half.
    auto* top = new IKnobMultiControl(&plugin, 118, 100, 2, knobA->Strip());
    EXPECT_EQ(editor->AddControl(top), 4);
    // At x 110 only knob A is hit. At x 120 both knobs are, and the later one, index 4, wins.
    // Outside every control the result is -1.
    EXPECT_EQ(editor->ControlAt(110, 110), 1);
    EXPECT_EQ(editor->ControlAt(120, 110), 4);
    EXPECT_EQ(editor->ControlAt(5, 5), 0);
    EXPECT_EQ(editor->ControlAt(500, 5), -1);

    // Hidden and greyed controls are passed over, so the hit falls through to knob A beneath.
    top->SetHidden(true);
    EXPECT_EQ(editor->ControlAt(120, 110), 1);
    top->SetHidden(false);
    top->SetGrayed(true);
    EXPECT_EQ(editor->ControlAt(120, 110), 1);
}

TEST_F(CoreTest, PressCapturesAndReleaseAnywhereEndsTheEdit)
{
    Attach();
    // Pressing captures the control under the mouse and begins an edit of its parameter.
    editor->HandleMouseDown(110, 110, LeftButton());
    EXPECT_EQ(editor->CaptureIndex(), 1);
    // Dragged over knob B and released outside the editor: still knob A's gesture.
    editor->HandleMouseDrag(210, 100, LeftButton());
    // While a control holds the capture, ControlAt answers with that control, wherever the mouse
    // is.
    EXPECT_EQ(editor->ControlAt(210, 110), 1);
    // The release ends the captured gesture even far outside the editor. The upward drag raised
    // knob A, and knob B was never touched.
    editor->HandleMouseUp(-40, 900, LeftButton());
    EXPECT_EQ(editor->CaptureIndex(), -1);
    EXPECT_EQ(plugin.HostEvents(), (Events{"begin 0", "automate 0", "end 0"}));
    EXPECT_EQ(knobB->Value(), 0.5);
    EXPECT_GT(knobA->Value(), 0.5);
    // With the capture gone, hit testing at the same point finds knob B again.
    EXPECT_EQ(editor->ControlAt(210, 110), 2);

    // Moves without a pressed control, and moves to the same spot, do nothing.
    plugin.events.clear();
    // A drag with nothing captured is dropped. After the press, a drag to the same point sends no
    // automation, and a one-pixel move does.
    editor->HandleMouseDrag(300, 300, LeftButton());
    editor->HandleMouseDown(110, 110, LeftButton());
    editor->HandleMouseDrag(110, 110, LeftButton());
    EXPECT_EQ(plugin.HostEvents(), (Events{"begin 0"}));
    editor->HandleMouseDrag(110, 109, LeftButton());
    EXPECT_EQ(plugin.HostEvents(), (Events{"begin 0", "automate 0"}));
}

TEST_F(CoreTest, PressOnTheBackgroundCapturesWithoutReports)
{
    Attach();
    // The background takes the capture but has no parameter, so nothing reaches the host and no
    // value box opens.
    editor->HandleMouseDown(5, 5, LeftButton());
    EXPECT_EQ(editor->CaptureIndex(), 0);
    EXPECT_TRUE(editor->textEntries.empty());
    editor->HandleMouseUp(5, 5, {});
    EXPECT_TRUE(plugin.HostEvents().empty());

    // Nothing under the mouse: no capture, nothing delivered.
    editor->HandleMouseDown(500, 500, LeftButton());
    EXPECT_EQ(editor->CaptureIndex(), -1);
    editor->HandleMouseUp(500, 500, LeftButton());
    editor->HandleDoubleClick(500, 500, LeftButton());
    editor->HandleWheel(500, 500, {}, 3);
    editor->HandleKey(500, 500, 1);
    EXPECT_TRUE(plugin.HostEvents().empty());
}

TEST_F(CoreTest, DoubleClickIsAGestureOfItsOwnAfterTheFirstClicksGesture)
{
    Attach();
    // Wheel directly on the control, outside the editor's routing, just to move the value off its
    // default.
    knobA->Wheel(0, 0, {}, 10); // away from the default 0.5
    plugin.events.clear();
    // What the window delivers for a double-click: press, release, double-click, release.
    editor->HandleMouseDown(110, 110, LeftButton());
    editor->HandleMouseUp(110, 110, {});
    editor->HandleDoubleClick(110, 110, LeftButton());
    EXPECT_EQ(editor->CaptureIndex(), -1);
    editor->HandleMouseUp(110, 110, {});
    // The first press and release bracket an edit with no change. The double-click then makes its
    // own begin, automate and end, restoring 0.5. The trailing release ends nothing, since the
    // double-click left no capture.
    EXPECT_EQ(plugin.HostEvents(), (Events{"begin 0", "end 0", "begin 0", "automate 0", "end 0"}));
    EXPECT_EQ(knobA->Value(), 0.5);
}

TEST_F(CoreTest, DoubleClickRestoresADefaultOfZero)
{
    // This test uses its own plug-in and editor. The fixture's editor is never attached, so
    // TearDown deletes it, while this editor belongs to `zeroed` once attached.
    PanelTestEffect zeroed;
    zeroed.Parameter(0)->SetFromNormalized(0.0);
    RecordingEditor* own = new RecordingEditor(&zeroed);
    auto* knob = new IKnobMultiControl(&zeroed, 100, 100, 0, own->LoadStrip(AmpPanel::KnobImageId, AmpPanel::KnobImageName, 65));
    own->AddControl(knob);
    zeroed.AttachEditor(own);
    // The knob's default follows the parameter, which was set to 0 before attaching.
    EXPECT_EQ(knob->DefaultValue(), 0.0);
    knob->Wheel(0, 0, {}, 30);
    // The double-click brings back a default of exactly 0, both on the knob and in the parameter.
    own->HandleDoubleClick(110, 110, LeftButton());
    EXPECT_EQ(knob->Value(), 0.0);
    EXPECT_EQ(zeroed.Parameter(0)->value, 0.0);
}

TEST_F(CoreTest, WheelGoesToTheControlUnderTheMouseAsAGestureOfItsOwn)
{
    Attach();
    // Each wheel step moves the value by 0.01, so -2 takes knob B from 0.5 to 0.48, bracketed as
    // its own edit.
    editor->HandleWheel(210, 110, {}, -2);
    EXPECT_DOUBLE_EQ(knobB->Value(), 0.48);
    EXPECT_EQ(plugin.HostEvents(), (Events{"begin 1", "automate 1", "end 1"}));
    // Hidden and greyed controls take neither clicks nor the wheel.
    knobB->SetGrayed(true);
    editor->HandleWheel(210, 110, {}, -2);
    editor->HandleMouseDown(210, 110, LeftButton());
    EXPECT_EQ(editor->CaptureIndex(), 0);
    editor->HandleMouseUp(210, 110, {});
    knobB->SetGrayed(false);
    knobB->SetHidden(true);
    editor->HandleDoubleClick(210, 110, LeftButton());
    EXPECT_DOUBLE_EQ(knobB->Value(), 0.48);
    EXPECT_EQ(plugin.HostEvents(), (Events{"begin 1", "automate 1", "end 1"}));
}

// Everything a user can do to the panel, in one session: the host must see
// every change inside a matched begin-edit and end-edit of its parameter.
TEST_F(CoreTest, EveryChangeOfAWholeSessionSitsInsideItsOwnGesture)
{
    Attach();
    editor->HandleMouseDown(30, 30, LeftButton()); // switch click: begin before the change
    editor->HandleMouseUp(30, 30, {});
    EXPECT_EQ(plugin.HostEvents(), (Events{"begin 4", "automate 4", "end 4"}));

    // While the left button still drags knob A, a right press over knob B neither moves the
    // capture nor opens a value box. The right release does not end A's gesture. Only the left
    // release does.
    editor->HandleMouseDown(110, 110, LeftButton()); // drag A, then a right press over B
    editor->HandleMouseDrag(110, 100, LeftButton());
    editor->HandleMouseDown(210, 110, {true, true, false, false, false}, IMouseButton::Right);
    EXPECT_EQ(editor->CaptureIndex(), 1) << "the left button still holds knob A";
    EXPECT_TRUE(editor->textEntries.empty()) << "the right press started nothing";
    editor->HandleMouseUp(210, 110, LeftButton(), IMouseButton::Right);
    editor->HandleMouseDrag(110, 90, LeftButton());
    editor->HandleMouseUp(110, 90, {}, IMouseButton::Left);

    // The wheel and the double-click on knob B each make a separate gesture.
    editor->HandleWheel(210, 110, {}, 1);
    editor->HandleDoubleClick(210, 110, LeftButton());

    // A right click on a knob opens a value box once the button is released. The commit takes
    // effect on the next Tick, and "0,25" reads as 0.25 with a comma for the decimal point.
    editor->HandleMouseDown(210, 110, RightButton()); // typed value
    editor->HandleMouseUp(210, 110, {});
    ASSERT_TRUE(editor->ValueEntryIsOpen());
    editor->typed = "0,25";
    editor->SetValueEntryState(IEntryState::Commit);
    editor->Tick();
    EXPECT_FALSE(editor->ValueEntryIsOpen());
    EXPECT_EQ(plugin.Parameter(1)->value, 0.25);

    // The switch offers its choices by name, and choosing "Clean" sets parameter 4 to 0.
    editor->HandleMouseDown(30, 30, RightButton()); // pick from the list
    editor->HandleMouseUp(30, 30, {});
    editor->typed = "Clean";
    editor->SetValueEntryState(IEntryState::Commit);
    editor->Tick();
    EXPECT_EQ(plugin.Parameter(4)->value, 0.0);

    // ReleaseMouse ends knob A's gesture mid-drag, which is why the last event is "end 0".
    editor->HandleMouseDown(110, 110, LeftButton()); // the window goes mid-drag
    editor->HandleMouseDrag(110, 100, LeftButton());
    editor->ReleaseMouse();
    editor->HandleMouseUp(110, 100, {}); // the late release ends nothing more

    const Events seen = plugin.HostEvents();
    // EditBracketFault gives an empty string when every change lies inside a matching begin and
    // end of the same parameter.
    EXPECT_EQ(EditBracketFault(seen), "") << ::testing::PrintToString(seen);
    // The two edits of parameter 0 are the left drag and the drag cut short by ReleaseMouse.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "begin 0"), 2);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "begin 1"), 3) << "wheel, double-click, typed value";
    EXPECT_EQ(seen.back(), "end 0");
}

TEST_F(CoreTest, APressAfterTheMouseWasTakenAwayStartsAfresh)
{
    Attach();
    editor->HandleMouseDown(110, 110, LeftButton());
    editor->HandleMouseDrag(110, 100, LeftButton());
    // Losing the mouse ends the capture, so the next press starts a new gesture on the control
    // under it.
    editor->ReleaseMouse(); // another window took the mouse
    EXPECT_EQ(editor->CaptureIndex(), -1);
    const double a = knobA->Value();
    editor->HandleMouseDown(210, 110, LeftButton());
    EXPECT_EQ(editor->CaptureIndex(), 2);
    editor->HandleMouseDrag(210, 100, LeftButton());
    EXPECT_EQ(knobA->Value(), a);
    EXPECT_GT(knobB->Value(), 0.5);
    // The drag is 10 pixels up from the new press. At 10 / 36 / 4, about 0.069 per such drag, knob
    // B ends near 0.569, and the old press on knob A plays no part.
    EXPECT_DOUBLE_EQ(knobB->Value(), 0.5 + 10.0 / 36.0 / 4.0) << "the drag counts from the new press";
}

TEST_F(CoreTest, TextThatIsNoNumberChangesNothingAndClosesTheBox)
{
    Attach();
    // Each text is committed through a freshly opened box. Every one fails to read as a number, so
    // the box closes, parameter 0 stays at 0.5 and no gesture is begun.
    for (const char* text : {"abc", "0.7x", "", "1.2.3", "+-3"}) {
        editor->OpenValueEntry(knobA);
        ASSERT_TRUE(editor->ValueEntryIsOpen());
        editor->typed = text;
        editor->SetValueEntryState(IEntryState::Commit);
        editor->Tick();
        EXPECT_FALSE(editor->ValueEntryIsOpen()) << text;
        EXPECT_EQ(plugin.Parameter(0)->value, 0.5) << text;
    }
    EXPECT_TRUE(plugin.HostEvents().empty());
}

TEST_F(CoreTest, AnOpenBoxFollowsTheValueUntilTheUserTypes)
{
    Attach();
    editor->OpenValueEntry(knobA);
    // The host moves the value while the box is open and untouched.
    plugin.Parameter(0)->SetFromNormalized(0.25); // the host automates
    editor->ApplyParameterFromPlugin(0, 0.25, true);
    // One tick draws, and the next writes the new value into the box with three decimals.
    editor->Tick(); // draws
    editor->Tick(); // refreshes the box
    ASSERT_EQ(editor->shownTexts.size(), 1u);
    EXPECT_EQ(editor->shownTexts[0], "0.250");
    // From the moment the box is in the Typing state, host changes no longer overwrite its text.
    editor->SetValueEntryState(IEntryState::Typing);
    plugin.Parameter(0)->SetFromNormalized(0.75);
    editor->ApplyParameterFromPlugin(0, 0.75, true);
    editor->Tick();
    editor->Tick();
    EXPECT_EQ(editor->shownTexts.size(), 1u) << "what the user types is left alone";
    // Cancel closes the box on the next tick and destroys it exactly once.
    editor->SetValueEntryState(IEntryState::Cancel);
    editor->Tick();
    EXPECT_FALSE(editor->ValueEntryIsOpen());
    EXPECT_EQ(editor->boxesDestroyed, 1);
}

TEST_F(CoreTest, TheUsersChoiceComesBeforeTheHostsAndTheHostsBeforeTheSystems)
{
    Attach();
    // The scale starts at 1. The user's choice outranks the host's, and the host's outranks the
    // system's.
    EXPECT_EQ(editor->Scale(), 1.0);
    EXPECT_EQ(editor->EditorWidth(), 432);
    editor->SetSystemScale(1.5);
    EXPECT_EQ(editor->Scale(), 1.5);
    // Host scales round to the nearest quarter, so 2.1 becomes 2.0, and the editor's size doubles
    // from 432 x 357 to 864 x 714.
    editor->SetHostScale(2.1); // to the nearest quarter
    EXPECT_EQ(editor->Scale(), 2.0);
    EXPECT_EQ(editor->EditorWidth(), 864);
    EXPECT_EQ(editor->EditorHeight(), 714);
    editor->SetUserScale(1.25);
    EXPECT_EQ(editor->Scale(), 1.25);
    // The new system scale of 3.0 changes nothing visible while the host's 2.0 is set. Clearing
    // the user's choice falls back to the host's 2.0.
    editor->SetSystemScale(3.0); // hidden behind the choices above
    editor->SetUserScale(std::nullopt);
    EXPECT_EQ(editor->Scale(), 2.0);
    // Only effective changes are recorded: the hidden system change is missing from the list.
    EXPECT_EQ(editor->scalesSeen, (std::vector<double>{1.5, 2.0, 1.25, 2.0}));
    // Every change tells the plug-in to answer the host with the new size.
    EXPECT_EQ(std::count(plugin.events.begin(), plugin.events.end(), "refresh rect"), 4);
    // Geometry stays in panel units.
    EXPECT_EQ(editor->Width(), 432);
    EXPECT_EQ(knobA->Area(), (IRectangle{100, 100, 136, 136}));
}

TEST_F(CoreTest, ARightClickOnTheBackgroundAsksForTheScaleMenu)
{
    Attach();
    // A right click on the background asks for the scale menu at the click's panel coordinates and
    // leaves no capture.
    editor->HandleMouseDown(5, 300, RightButton(), IMouseButton::Right);
    editor->HandleMouseUp(5, 300, {}, IMouseButton::Right);
    EXPECT_EQ(editor->scaleMenus, (std::vector<std::pair<int, int>>{{5, 300}}));
    EXPECT_EQ(editor->CaptureIndex(), -1);
    editor->HandleMouseDown(5, 300, LeftButton(), IMouseButton::Left); // a left click is no menu
    editor->HandleMouseUp(5, 300, {}, IMouseButton::Left);
    // The right click on knob A opens its value box instead, which is closed here before choosing
    // scales.
    editor->HandleMouseDown(110, 110, RightButton(), IMouseButton::Right); // nor a right click on a knob
    EXPECT_EQ(editor->scaleMenus.size(), 1u);
    editor->HandleMouseUp(110, 110, {}, IMouseButton::Right);
    editor->CloseValueEntry();

    // Each choice from the menu is remembered, including clearing it. With no host or system scale
    // set, the scale falls back to 1.
    editor->ChooseScale(1.75);
    editor->ChooseScale(std::nullopt);
    EXPECT_EQ(editor->remembered, (std::vector<std::optional<double>>{1.75, std::nullopt}));
    EXPECT_EQ(editor->Scale(), 1.0);
    EXPECT_TRUE(plugin.HostEvents().size() >= 1);
}

TEST(EditorGeometry, PanelUnitsBecomeDevicePixels)
{
    struct Case {
        double scale;
        IRectangle panel, rect, cover;
    };
    // DeviceRect scales the origin and rounds, then adds the scaled, rounded size. DeviceCover
    // takes the floor of the start and the ceiling of the end. At 1.25, {139,35,169,65} gives an
    // origin of 173.75 and 43.75, rounded to 174 and 44, plus a size of 37.5 rounded to 38, so
    // {174,44,212,82}. The cover is {173,43,212,82}.
    const Case cases[] = {
        {1.0, {177, 29, 213, 65}, {177, 29, 213, 65}, {177, 29, 213, 65}},
        {2.0, {177, 29, 213, 65}, {354, 58, 426, 130}, {354, 58, 426, 130}},
        // A control's image keeps its own size wherever it sits.
        {1.25, {139, 35, 169, 65}, {174, 44, 212, 82}, {173, 43, 212, 82}},
        {1.5, {0, 0, 432, 357}, {0, 0, 648, 536}, {0, 0, 648, 536}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceRect(c.panel, c.scale), c.rect) << c.scale;
        EXPECT_EQ(DeviceCover(c.panel, c.scale), c.cover) << c.scale;
    }
    // Device pixels map back by dividing and truncating, so 301 at 1.5 gives 200.
    for (int device : {0, 1, 2, 299, 300, 301})
        EXPECT_EQ(PanelCoordinate(device, 1.5), static_cast<int>(device / 1.5)) << device;
    // A negative coordinate rounds down: -1 at 2.0 is -0.5, which becomes -1 and not 0.
    EXPECT_EQ(PanelCoordinate(-1, 2.0), -1);
    // Lengths are capped: 2^29 at scale 3 would be about 1.6e9 but comes out as 2^30.
    EXPECT_EQ(DeviceLength(1 << 29, 3.0), 1 << 30) << "far-off values stay far off";
}

TEST(TypedNumbers, ReadTheSameInEveryLocaleOrNotAtAll)
{
    struct Case {
        const char* text;
        bool isNumber;
        double value;
    };
    // Accepted: a point or a comma for the decimal, padding spaces, a leading sign, an exponent
    // and a bare leading decimal point. Refused: trailing text, blank input, more than one
    // separator, mixed separators, a lone or doubled sign, inf, nan, hex and values beyond a
    // double's range.
    const Case cases[] = {
        {"0.25", true, 0.25}, {"0,25", true, 0.25}, {" -1.5 ", true, -1.5}, {"+2", true, 2.0},
        {"1e2", true, 100.0}, {".5", true, 0.5},    {"7", true, 7.0},       {"abc", false, 0},
        {"0.7x", false, 0},   {"", false, 0},       {"  ", false, 0},       {"1.2.3", false, 0},
        {"-", false, 0},      {"+-3", false, 0},    {"1,2,3", false, 0},    {"1.2,3", false, 0},
        {"inf", false, 0},    {"nan", false, 0},    {"0x10", false, 0},     {"1e999", false, 0},
    };
    for (const Case& c : cases) {
        // On refusal the output variable keeps its -99.
        double v = -99.0;
        EXPECT_EQ(ReadTypedNumber(c.text, v), c.isNumber) << '"' << c.text << '"';
        EXPECT_EQ(v, c.isNumber ? c.value : -99.0) << '"' << c.text << '"';
    }
}

TEST_F(CoreTest, ChangeSizeDropsTheControlsAndTellsThePlugin)
{
    Attach();
    // A value box is open and knob A is captured when the size changes.
    editor->OpenValueEntry(knobB);
    ASSERT_TRUE(editor->ValueEntryIsOpen());
    editor->HandleMouseDown(110, 110, LeftButton());
    // ChangeSize closes the box, ends knob A's gesture, drops every control and then asks the
    // plug-in to refresh the host's size.
    editor->ChangeSize(300, 200);
    EXPECT_FALSE(editor->ValueEntryIsOpen()) << "no box may point at a control that went";
    EXPECT_EQ(editor->boxesDestroyed, 1);
    EXPECT_EQ(editor->Width(), 300);
    EXPECT_EQ(editor->EditorHeight(), 200);
    EXPECT_EQ(editor->ControlCount(), 0);
    EXPECT_EQ(editor->CaptureIndex(), -1);
    EXPECT_EQ(plugin.HostEvents(), (Events{"begin 0", "end 0", "refresh rect"}));
    // With no controls left, a drag and a value from the plug-in find nothing, and a redraw still
    // succeeds.
    editor->HandleMouseDrag(120, 120, LeftButton());
    editor->ApplyParameterFromPlugin(0, 0.1, true);
    EXPECT_TRUE(editor->RedrawArea({0, 0, 300, 200}));
}

// Counts its own destruction into a shared log.
class LoggedControl : public IControl {
public:
    // The control has no plug-in, an empty area, no parameter (-1) and a default blend. The log is
    // held by reference, so it must outlive the control.
    LoggedControl(int id, std::vector<int>& log) : IControl(nullptr, {}, -1, {}), id(id), log(log) {}
    ~LoggedControl() override { log.push_back(id); }
    bool Draw(IEditorGraphics&) override { return true; }

private:
    int id;
    std::vector<int>& log;
};

TEST(CoreLifetime, ControlsAreDeletedFromTheLastToTheFirst)
{
    // The log is declared outside the inner scope, so it is still alive when the plug-in's end
    // deletes the controls.
    std::vector<int> log;
    {
        PanelTestEffect plugin;
        auto* editor = new RecordingEditor(&plugin);
        for (int id = 1; id <= 3; ++id) editor->AddControl(new LoggedControl(id, log));
        // The plug-in owns the attached editor. When the plug-in leaves the inner scope, the
        // editor and its three controls go with it, the last one added first.
        plugin.AttachEditor(editor);
    }
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
}

} // namespace
