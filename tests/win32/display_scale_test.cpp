// The system's scale as the Win32 layer reads it, in a DPI-aware host with the
// plug-in's editor open. The run says which scale the system is set to in
// TARNWELL_EXPECT_SCALE (unset: 1); the test script runs this program once in a
// Wine prefix at 96 DPI and once in one at 192.
#include "DisplayScaleWin32.h"
#include "OpenEditorTest.h"
#include "ScopedUserSettings.h"
#include "TypedNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace wintest;

namespace {

class ScaleTest : public OpenEditorTest {
protected:
    void SetUp() override
    {
        const char* text = std::getenv("TARNWELL_EXPECT_SCALE");
        if (text && *text) {
            ASSERT_TRUE(ReadTypedNumber(text, expected)) << "TARNWELL_EXPECT_SCALE=" << text;
        }
        OpenEditorTest::SetUp();
    }

    double expected = 1.0;
};

TEST_F(ScaleTest, TheEditorOpensInTheHostsFrame)
{
    EXPECT_TRUE(IsWindowVisible(editor));
    EXPECT_EQ(GetParent(editor), s.frame.Handle());
}

TEST_F(ScaleTest, WindowsAndTheScreenHaveTheSystemsScale)
{
    EXPECT_EQ(win32::WindowScale(editor), expected);
    EXPECT_EQ(win32::WindowScale(HostMainWindow()), expected);
    EXPECT_EQ(win32::WindowScale(nullptr), expected) << "the screen's";

    HWND gone = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, s.frame.Handle(), nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    EXPECT_EQ(win32::WindowScale(gone), expected) << "a destroyed window: the screen's";
}

// The whole editor at the system's scale, in a host frame large enough for 300 %.
class ScaledEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* text = std::getenv("TARNWELL_EXPECT_SCALE");
        if (text && *text) ASSERT_TRUE(ReadTypedNumber(text, scale)) << "TARNWELL_EXPECT_SCALE=" << text;
        ASSERT_TRUE(s.instance.Effect()) << Library().Error();
        ASSERT_TRUE(s.Open());
        editor = s.Editor();
        ASSERT_NE(editor, nullptr);
        Drain();
        ASSERT_TRUE(PumpTicks(editor, 2));
        s.host.Traffic().Clear();
    }
    void TearDown() override { input::ReleaseButtons(); }

    int Device(int panel) const { return static_cast<int>(std::floor(panel * scale + 0.5)); }
    POINT At(int panelX, int panelY) const { return s.Screen(Device(panelX), Device(panelY)); }
    std::vector<int> ClientSize() const
    {
        RECT r{};
        GetClientRect(editor, &r);
        return {r.right, r.bottom};
    }
    std::vector<int> RectSize()
    {
        ERect rect{};
        if (!s.instance.EditorRect(rect)) return {};
        return {rect.right - rect.left, rect.bottom - rect.top};
    }
    std::string Shows(bool about = false, double at = 0.0)
    {
        PumpTicks(editor, 2);
        const Difference d = Compare(Capture(editor), ReferencePanel(s.Current(), about, at > 0.0 ? at : scale));
        return d.count == 0 ? "" : Describe(d);
    }
    std::string SettingsText() const
    {
        std::ifstream in(settings.EditorSettingsFile());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    ScopedUserSettings settings; // before the session: the editor reads the choice when it opens
    EditorSession s{10, 10, 1060, 740};
    HWND editor = nullptr;
    double scale = 1.0;
};

} // namespace

TEST_F(ScaledEditor, TheWindowTheRectAndThePanelHaveTheSystemsScale)
{
    EXPECT_EQ(ClientSize(), (std::vector<int>{Device(432), Device(357)}));
    EXPECT_EQ(RectSize(), (std::vector<int>{Device(432), Device(357)}));
    EXPECT_EQ(Shows(), "");
    if (scale == 2.0) EXPECT_TRUE(WritePng(ArtefactPath("editor-windows-200.png"), Capture(editor)));
}

// A knob sweeps its range over 144 panel pixels, whatever the scale.
TEST_F(ScaledEditor, ADragOf144DevicePixelsTurnsAKnobByOneOverTheScale)
{
    const POINT low = At(275, 47);
    input::MoveTo(low);
    input::Button(false, true);
    Drain();
    input::MoveTo({low.x, low.y + 144});
    Drain();
    input::Button(false, false);
    Drain();
    EXPECT_NEAR(s.instance.GetParameter(2), std::max(0.0, 0.5 - 1.0 / scale), 1e-6);
    EXPECT_EQ(Shows(), "");
}

TEST_F(ScaledEditor, TheLogoOpensTheAboutPanel)
{
    input::Click(At(30, 290));
    Drain();
    EXPECT_EQ(Shows(true), "");
}

// The background's menu: the choice resizes the open editor, is kept for the
// user and read back by a new instance.
TEST_F(ScaledEditor, TheMenuChoiceResizesTheEditorAndIsReadBack)
{
    const auto pick = [&](int downs) { // from the top: "Follow the host", 100 %, 125 %, ...
        // The menu runs its own loop: the keys wait in the input queue for it,
        // and reach it only while the host has the keyboard.
        s.Activate();
        Drain();
        input::Click(At(200, 200), true);
        for (int i = 0; i < downs; ++i) input::Tap(VK_DOWN);
        input::Tap(VK_RETURN);
        Drain();
        PumpFor(100);
    };
    pick(4); // 150 %
    EXPECT_EQ(ClientSize(), (std::vector<int>{648, 536}));
    EXPECT_EQ(Shows(false, 1.5), "");
    EXPECT_NE(SettingsText().find("scale=1.5"), std::string::npos) << SettingsText();
    EditorSession another(10, 10, 1060, 740);
    ERect rect{};
    ASSERT_TRUE(another.instance.EditorRect(rect));
    EXPECT_EQ(rect.right - rect.left, 648);
}

// A damaged settings file means following the host and is left as it is.
TEST(ScaledEditorSettings, ADamagedFileIsSurvived)
{
    ScopedUserSettings settings;
    std::filesystem::create_directories(settings.EditorSettingsFile().parent_path());
    const std::string junk = "scale=\x01\x02\xff\nnonsense";
    std::ofstream(settings.EditorSettingsFile(), std::ios::binary) << junk;
    EditorSession s(10, 10, 1060, 740);
    ASSERT_TRUE(s.Open());
    Drain();
    double scale = 1.0;
    if (const char* text = std::getenv("TARNWELL_EXPECT_SCALE"); text && *text) ReadTypedNumber(text, scale);
    RECT r{};
    GetClientRect(s.Editor(), &r);
    EXPECT_EQ(r.right, static_cast<int>(432 * scale));
    std::ifstream in(settings.EditorSettingsFile(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), junk);
    s.Close();
}
