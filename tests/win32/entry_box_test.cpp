// Typing values: the right click opens a text box over a knob or a list over the
// switch; Enter or a pick applies it on the next tick, a right click drops it.
#include "OpenEditorTest.h"

#include <gtest/gtest.h>

#include <string>

using namespace wintest;

namespace {

class EntryBox : public OpenEditorTest {
protected:

    HWND Box(const char* kind) const { return FindWindowExA(editor, nullptr, kind, nullptr); }
    HWND OpenBox(const IRectangle& control, const char* kind)
    {
        CreationRecorder recorder;
        input::Click(s.Centre(control), true);
        Drain();
        if (const CreatedWindow* made = recorder.Last(kind)) asked = *made;
        return Box(kind);
    }
    // The box's place in the editor.
    RECT Place(HWND box) const
    {
        RECT r{};
        GetWindowRect(box, &r);
        MapWindowPoints(nullptr, editor, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    static std::string Text(HWND window)
    {
        char text[64] = {};
        GetWindowTextA(window, text, sizeof text);
        return text;
    }
    // Clicks into the box, replaces its line by `text` and presses Enter; true
    // when the box was gone after exactly one more tick.
    bool TypeAndEnter(HWND box, const char* text)
    {
        input::ClickInto(box);
        input::ReplaceText(text);
        Drain();
        const int before = Ticks(editor).count;
        input::Tap(VK_RETURN);
        if (!PumpUntil([&] { return !IsWindow(box); })) return false;
        return Ticks(editor).count - before == 1;
    }

    CreatedWindow asked{}; // the last box as CreateWindowExA was asked for it
};

} // namespace

TEST_F(EntryBox, AKnobTakesTypedNumbersOnTheNextTick)
{
    struct Case {
        const char* typed;
        float expected;
    };
    const Case cases[] = {
        {"0.25", 0.25f},
        {"abc", 0.5f},  // no number: the value stays
        {"0.7x", 0.5f},
        {"7", 1.0f},    // beyond the range: its end
        {"0,75", 0.75f}, // a decimal comma, whatever the locale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        s.instance.SetParameter(1, 0.5f);
        Drain();
        HWND box = OpenBox(KnobArea(1), "EDIT");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Text(box), s.instance.ParameterDisplay(1));
        // Centred on the knob, at least 36 by 16.
        EXPECT_EQ(asked.style, 0x50000005u);
        EXPECT_EQ(asked.id, 99);
        EXPECT_EQ(asked.parent, editor);
        const RECT place = Place(box);
        EXPECT_EQ(place.left, 217);
        EXPECT_EQ(place.top, 29);
        EXPECT_EQ(place.right, 253);
        EXPECT_EQ(place.bottom, 65);
        auto font = reinterpret_cast<HGDIOBJ>(SendMessageA(box, WM_GETFONT, 0, 0));
        EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));

        s.host.Traffic().Clear();
        ASSERT_TRUE(TypeAndEnter(box, c.typed));
        EXPECT_EQ(s.instance.GetParameter(1), c.expected);
        std::vector<EditCall> expected{{audioMasterBeginEdit, 1, 0.0f}, {audioMasterAutomate, 1, c.expected},
                                       {audioMasterEndEdit, 1, 0.0f}};
        if (c.expected == 0.5f) expected.clear();
        EXPECT_EQ(EditCalls(s.host), expected);
        // The box's font went with the box.
        EXPECT_EQ(GetObjectType(font), 0u);
    }
}

TEST_F(EntryBox, TheSwitchOffersCleanAndDirtyAndAPickCommitsIt)
{
    HWND list = OpenBox(kSwitchArea, "COMBOBOX");
    ASSERT_NE(list, nullptr);
    // 8 * 5 + 24 wide, its top at the switch's centre, 36 * 3 tall when open.
    EXPECT_EQ(asked.style, 0x50000003u);
    EXPECT_EQ(asked.id, 99);
    EXPECT_EQ(asked.x, 154 - 32);
    EXPECT_EQ(asked.y, 50);
    EXPECT_EQ(asked.width, 64);
    EXPECT_EQ(asked.height, 108);
    const RECT place = Place(list);
    EXPECT_EQ(place.left, 154 - 32);
    EXPECT_EQ(place.top, 50);
    EXPECT_EQ(place.right - place.left, 64);
    ASSERT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 2);
    char item[32] = {};
    SendMessageA(list, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, "Clean");
    SendMessageA(list, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, "Dirty");
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 1); // the current channel

    // Open it and pick Clean with the mouse.
    RECT r{};
    GetWindowRect(list, &r);
    input::Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    Drain();
    ASSERT_TRUE(SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0));
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(list, &info));
    RECT clean{};
    SendMessageA(info.hwndList, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&clean));
    MapWindowPoints(info.hwndList, nullptr, reinterpret_cast<POINT*>(&clean), 2);
    s.host.Traffic().Clear();
    const int before = Ticks(editor).count;
    input::Click({(clean.left + clean.right) / 2, (clean.top + clean.bottom) / 2});
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(list); }));
    EXPECT_EQ(Ticks(editor).count - before, 1);
    EXPECT_EQ(s.instance.GetParameter(4), 0.0f);
    const std::vector<EditCall> expected{
        {audioMasterBeginEdit, 4, 0.0f}, {audioMasterAutomate, 4, 0.0f}, {audioMasterEndEdit, 4, 0.0f}};
    EXPECT_EQ(EditCalls(s.host), expected);
    ASSERT_TRUE(PumpTicks(editor, 2));
    const Difference d = Compare(Capture(editor), ReferencePanel(s.Current()));
    EXPECT_EQ(d.count, 0) << Describe(d);
}

TEST_F(EntryBox, AnOpenBoxFollowsTheValueUntilItIsClickedInto)
{
    HWND box = OpenBox(KnobArea(1), "EDIT");
    ASSERT_NE(box, nullptr);
    s.instance.SetParameter(1, 0.8f);
    // One tick draws the knob, the next rewrites the box.
    ASSERT_TRUE(PumpTicks(editor, 3));
    EXPECT_EQ(Text(box), s.instance.ParameterDisplay(1));
    EXPECT_NE(Text(box), "0.500");
    // The knob drawn under it has not painted over the box.
    const Image shown = Capture(editor);
    EXPECT_TRUE(WritePng(ArtefactPath("editor-text-box.png"), shown));
    const Image knob = ReferencePanel(s.Current()).Crop(KnobArea(1));
    EXPECT_GT(Compare(shown.Crop(KnobArea(1)), knob).count, 36 * 36 / 2);
}

// The panel keeps drawing while the user types, but takes no clicks.
TEST_F(EntryBox, WhileTheBoxHasTheFocusThePanelTakesNoClicksAndARightClickDropsTheBox)
{
    HWND box = OpenBox(KnobArea(0), "EDIT");
    ASSERT_NE(box, nullptr);
    auto font = reinterpret_cast<HGDIOBJ>(SendMessageA(box, WM_GETFONT, 0, 0));
    RECT r{};
    GetWindowRect(box, &r);
    input::Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    Drain();
    ASSERT_EQ(GetFocus(), box);

    // Clicks on the switch are not taken; what the host sets is drawn.
    s.host.Traffic().Clear();
    input::Click(s.Centre(kSwitchArea));
    s.instance.SetParameter(3, 0.9f);
    ASSERT_TRUE(PumpTicks(editor, 3));
    EXPECT_EQ(s.instance.GetParameter(4), 1.0f);
    EXPECT_TRUE(EditCalls(s.host).empty()) << Describe(EditCalls(s.host));
    const Image shown = ReferencePanel({0.5, 0.5, 0.5, 0.9, 1.0}).Crop(KnobArea(3));
    EXPECT_EQ(Compare(Capture(editor).Crop(KnobArea(3)), shown).count, 0);

    // The right click that drops the box reports nothing: it began nothing.
    input::Click(s.Screen(100, 200), true);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(box); }));
    EXPECT_EQ(GetObjectType(font), 0u);
    EXPECT_EQ(s.instance.GetParameter(0), 0.5f);
    PumpTicks(editor, 1);
    EXPECT_TRUE(EditCalls(s.host).empty()) << Describe(EditCalls(s.host));
}
