// The amplifier's panel as built into an editor: its images, controls,
// bindings, first drawing and the about panel's clicks.
#include "AmpPanel.h"
#include "EditorTestSupport.h"
#include "IBitmapControls.h"
#include "IKnobControls.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// Builds the whole panel before attaching the plug-in, so attaching gives every bound control its
// value and default; the logs are then cleared so each test sees only its own gestures.
class AmpPanelTest : public ::testing::Test {
protected:
    AmpPanelTest()
    {
        editor = new RecordingEditor(&plugin, AmpPanel::Width, AmpPanel::Height, AmpPanel::FrameRate);
        AmpPanel::Build(*editor);
        plugin.AttachEditor(editor);
        plugin.events.clear();
        plugin.automations.clear();
    }

    // The release carries no keys, as a host reports it.
    void Click(int x, int y, const IMouseKeys& keys = LeftButton())
    {
        editor->HandleMouseDown(x, y, keys);
        editor->HandleMouseUp(x, y, {});
    }

    // Timer ticks until nothing is dirty.
    void DrawAll()
    {
        IRectangle area;
        // Each round merges the dirty areas and redraws them, and the area is reset before the
        // next collection. The loop stops early once nothing is dirty, and the cap of four keeps a
        // control that stays dirty from looping forever.
        for (int i = 0; i < 4 && editor->CollectDirtyArea(area); ++i, area = {}) editor->RedrawArea(area);
    }

    IControl* About() const { return editor->Control(AmpPanel::AboutIndex); }

    PanelTestEffect plugin;
    RecordingEditor* editor;
};

TEST_F(AmpPanelTest, SevenControlsWithTheirImagesAreasAndBindings)
{
    EXPECT_EQ(editor->EditorWidth(), 432);
    EXPECT_EQ(editor->EditorHeight(), 357);
    EXPECT_EQ(editor->FrameRate(), 24);

    // Each image is loaded once; the four knobs share one strip.
    ASSERT_EQ(editor->loads.size(), 4u);
    // The knob strip's 65 frames over 2340 pixels give the 36-pixel frame used below; the
    // background and about images are single frames.
    const std::pair<int, int> loads[] = {{AmpPanel::BackgroundImageId, 1}, {AmpPanel::SwitchImageId, 2},
                                         {AmpPanel::KnobImageId, 65}, {AmpPanel::AboutImageId, 1}};
    const char* names[] = {AmpPanel::BackgroundImageName, AmpPanel::SwitchImageName, AmpPanel::KnobImageName,
                           AmpPanel::AboutImageName};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(editor->loads[i].id, loads[i].first);
        EXPECT_EQ(editor->loads[i].frames, loads[i].second);
        EXPECT_EQ(editor->loads[i].name, names[i]);
    }

    struct Expected {
        const std::type_info& kind;
        IRectangle area;
        int param;
        int blend;
    };
    const Expected expected[] = {
        {typeid(IBitmapControl), {0, 0, 432, 357}, -1, BlendCopy},
        {typeid(ISwitchControl), {139, 35, 169, 65}, 4, BlendAlpha},
        {typeid(IKnobMultiControl), {177, 29, 213, 65}, 0, BlendAlpha},
        {typeid(IKnobMultiControl), {217, 29, 253, 65}, 1, BlendAlpha},
        {typeid(IKnobMultiControl), {257, 29, 293, 65}, 2, BlendAlpha},
        {typeid(IKnobMultiControl), {297, 29, 333, 65}, 3, BlendAlpha},
        {typeid(IBitmapOverlayControl), {19, 97, 410, 318}, -1, BlendAlpha},
    };
    ASSERT_EQ(editor->ControlCount(), AmpPanel::ControlTotal);
    for (int i = 0; i < AmpPanel::ControlTotal; ++i) {
        IControl* c = editor->Control(i);
        // typeid of the dereferenced pointer compares the exact dynamic type, so a subclass of the
        // expected control would fail.
        EXPECT_TRUE(typeid(*c) == expected[i].kind) << i;
        EXPECT_EQ(c->Area(), expected[i].area) << i;
        EXPECT_EQ(c->HitArea(), expected[i].area) << i;
        EXPECT_EQ(c->ParamIndex(), expected[i].param) << i;
        EXPECT_EQ(c->Blend().method, expected[i].blend) << i;
        EXPECT_EQ(c->Blend().weight, 1.0f) << i;
    }
    for (int k = 0; k < 4; ++k) {
        auto* knob = dynamic_cast<IKnobMultiControl*>(editor->Control(AmpPanel::FirstKnobIndex + k));
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->Strip().image, editor->images[AmpPanel::KnobImageId].get());
        EXPECT_EQ(knob->Strip().frames, 65);
        // With a knob 36 high, a gearing of 4 means a 144-pixel drag sweeps the whole range.
        EXPECT_EQ(knob->Gearing(), 4.0);
        EXPECT_EQ(knob->DragDirection(), IKnobControl::Vertical);
    }
    auto* about = dynamic_cast<IBitmapOverlayControl*>(About());
    ASSERT_NE(about, nullptr);
    // The 30 x 30 logo square that opens the about panel while it is hidden.
    EXPECT_EQ(about->TargetArea(), (IRectangle{24, 282, 54, 312}));
}

TEST_F(AmpPanelTest, FirstDrawingShowsTheAttachedValues)
{
    // One surface is requested while the panel is built and attached, before any drawing.
    EXPECT_EQ(editor->surfacesCreated, 1);
    DrawAll();
    const auto background = editor->BlitsAt({0, 0, 432, 357});
    ASSERT_FALSE(background.empty());
    EXPECT_EQ(background[0].blend.method, BlendCopy);
    // The switch shows Dirty (frame 2), every knob its middle frame; the about panel stays hidden.
    const auto lever = editor->BlitsAt({139, 35, 169, 65});
    ASSERT_FALSE(lever.empty());
    // Dirty is 1.0, which gives frame 2 of 2, whose top row is 1 * 30.
    EXPECT_EQ(lever[0].srcY, 30);
    for (int x : AmpPanel::KnobX) {
        const auto knob = editor->BlitsAt({x, 29, x + 36, 65});
        ASSERT_FALSE(knob.empty()) << x;
        // 0.5 picks frame 33 of 65, so the source starts 32 frames of 36 pixels down, at 1152.
        EXPECT_EQ(knob[0].srcY, 36 * 32) << x;
    }
    EXPECT_TRUE(editor->BlitsAt({19, 97, 410, 318}).empty());
    EXPECT_EQ(About()->HitArea(), (IRectangle{24, 282, 54, 312}));
}

TEST_F(AmpPanelTest, SwitchAndKnobGestures)
{
    DrawAll();
    Click(150, 50);
    // A left click steps the two-state switch past its end and wraps from 1.0 to 0.0.
    EXPECT_EQ(plugin.Parameter(4)->value, 0.0); // Clean
    editor->HandleDoubleClick(150, 50, LeftButton());
    // The double-click restores the value the switch held when the plug-in was attached.
    EXPECT_EQ(plugin.Parameter(4)->value, 1.0); // back to Dirty, the value when attached
    EXPECT_EQ(plugin.HostEvents(), (Events{"begin 4", "automate 4", "end 4", "begin 4", "automate 4", "end 4"}));

    plugin.events.clear();
    editor->HandleMouseDown(230, 47, LeftButton());
    // 72 pixels up is half of the 144-pixel sweep, taking Drive from 0.5 to 1.0.
    editor->HandleMouseDrag(230, 47 - 72, LeftButton());
    editor->HandleMouseUp(230, 47 - 72, {});
    EXPECT_EQ(plugin.Parameter(1)->value, 1.0);
    EXPECT_EQ(plugin.HostEvents(), (Events{"begin 1", "automate 1", "end 1"}));
    editor->HandleDoubleClick(230, 47, LeftButton());
    EXPECT_EQ(plugin.Parameter(1)->value, 0.5);
}

TEST_F(AmpPanelTest, AboutPanelOpensFromTheLogoAndClosesOnAnyClickInside)
{
    DrawAll();
    // Hidden: a click on the grille reaches the background and changes nothing.
    Click(200, 200);
    DrawAll();
    EXPECT_EQ(About()->Value(), 0.0);

    // (30, 290) falls inside the target 24..54 by 282..312.
    Click(30, 290);
    EXPECT_EQ(About()->Value(), 1.0);
    editor->blits.clear();
    DrawAll();
    // Once shown, the panel is drawn as exactly one blit over its whole area.
    EXPECT_EQ(editor->BlitsAt({19, 97, 410, 318}).size(), 1u);

    // Shown: the control strip above it stays reachable, and a right click keeps it open.
    EXPECT_EQ(editor->ControlAt(190, 40), AmpPanel::FirstKnobIndex);
    EXPECT_EQ(editor->ControlAt(150, 50), AmpPanel::SwitchIndex);
    // A right click over the shown panel neither closes it nor opens a value entry.
    Click(200, 200, RightButton());
    DrawAll();
    EXPECT_EQ(About()->Value(), 1.0);
    EXPECT_TRUE(editor->textEntries.empty());

    Click(200, 200);
    EXPECT_EQ(About()->Value(), 0.0);
    DrawAll();
    // Closing shrinks the hit area back to the logo target, so the background takes that point
    // again.
    EXPECT_EQ(editor->ControlAt(200, 200), AmpPanel::BackgroundIndex);
    // The panel has no parameter, so none of these clicks starts a gesture.
    EXPECT_TRUE(plugin.HostEvents().empty());
}

} // namespace
