// The editor at 200 % under a real X server: the test server's Xft.dpi says
// 192, and the plug-in library is opened as a Linux host opens it.
#include "X11TestSupport.h"
// After the test framework: Xlib's macros would clash with its names.
#include "ScopedUserSettings.h"
#include "ScopedXResources.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace x11test;

constexpr double kScale = 2.0;
constexpr int kWidth = 864, kHeight = 714;

class ScaledEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.Usable()) << screen.Problem();
        ASSERT_TRUE(resources.Usable()) << "xrdb failed (Debian: x11-xserver-utils)";
        ASSERT_TRUE(resources.Set("Xft.dpi: 192\n"));
        ASSERT_TRUE(TarnwellModule().Loaded()) << TarnwellModule().Error();
        ASSERT_TRUE(plugin.Created());
        parent = screen.CreateParent(40, 40, kWidth, kHeight);
        ASSERT_TRUE(plugin.Open(parent));
        editor = screen.OnlyChild(parent);
        ASSERT_NE(editor, 0u);
        // Drawn once, as a user sees it before clicking.
        ASSERT_EQ(plugin.ShowsPanel(screen, editor, false, 3000, kScale), "");
        plugin.Traffic().Clear();
    }
    void TearDown() override
    {
        if (screen.Usable()) {
            screen.Release(Button1);
            screen.Release(Button3);
        }
    }

    std::vector<int> Size(Window w) const
    {
        int x = 0, y = 0, width = 0, height = 0;
        screen.Geometry(w, x, y, width, height);
        return {width, height};
    }
    static std::vector<int> RectSize(PluginEditor& p)
    {
        ERect rect{};
        if (!p.Plugin().EditorRect(rect)) return {};
        return {rect.right - rect.left, rect.bottom - rect.top};
    }
    // Right-clicks the editor at (x, y) and gives the window that opened there
    // (the value field or the menu) with its place: x, y, width, height.
    Window RightClickOpens(int x, int y, std::vector<int>& place)
    {
        screen.Click(editor, x, y, Button3);
        Window opened = 0;
        plugin.IdleUntil([&] { return (opened = screen.OnlyChild(editor)) != 0; });
        place.assign(4, 0);
        if (opened) screen.Geometry(opened, place[0], place[1], place[2], place[3]);
        return opened;
    }
    std::string SettingsText() const
    {
        std::ifstream in(settings.EditorSettingsFile());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    ScopedUserSettings settings; // before the plug-in: it reads the choice when it opens
    ScopedXResources resources;
    TestScreen screen;
    PluginEditor plugin;
    Window parent = 0;
    Window editor = 0;
};

} // namespace

TEST_F(ScaledEditor, FollowsTheDesktopsDpi)
{
    EXPECT_EQ(Size(editor), (std::vector<int>{kWidth, kHeight}));
    EXPECT_EQ(RectSize(plugin), (std::vector<int>{kWidth, kHeight}));
    EXPECT_EQ(plugin.ShowsPanel(screen, editor, false, 3000, kScale), "");
    const std::string folder = TARNWELL_ARTEFACTS_DIR;
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(WritePng(folder + "/editor-linux-200.png", screen.Grab(editor, kWidth, kHeight), kWidth, kHeight));

    // The value field over a knob is twice the size too.
    std::vector<int> place;
    ASSERT_NE(RightClickOpens(2 * 195, 2 * 47, place), 0u);
    EXPECT_EQ(place, (std::vector<int>{354, 58, 72, 72}));
    screen.Tap(XK_Escape);
    EXPECT_TRUE(plugin.IdleUntil([&] { return screen.OnlyChild(editor) == 0; }));
}

// A knob sweeps its range over 144 panel pixels: 288 device pixels at 200 %.
TEST_F(ScaledEditor, ADragOf144DevicePixelsTurnsAKnobHalfItsRange)
{
    screen.MoveTo(editor, 2 * 275, 2 * 47);
    screen.Press(Button1);
    screen.MoveTo(editor, 2 * 275, 2 * 47 + 144);
    EXPECT_TRUE(plugin.IdleUntil([&] { return plugin.Value(2) == 0.0f; })) << plugin.Value(2);
    screen.MoveTo(editor, 2 * 275, 2 * 47 + 72);
    EXPECT_TRUE(plugin.IdleUntil([&] { return std::fabs(plugin.Value(2) - 0.25f) < 1e-6f; })) << plugin.Value(2);
    screen.Release(Button1);
    EXPECT_EQ(plugin.ShowsPanel(screen, editor, false, 3000, kScale), "");
}

TEST_F(ScaledEditor, TheLogoOpensTheAboutPanel)
{
    screen.Click(editor, 2 * 30, 2 * 290);
    EXPECT_EQ(plugin.ShowsPanel(screen, editor, true, 3000, kScale), "");
}

// The user's choice from the background's menu resizes the open editor, is
// kept for the user, and a new instance opens at it; "Follow the host" goes back.
TEST_F(ScaledEditor, TheMenuChoiceResizesTheEditorAndIsReadBack)
{
    const auto pick = [&](int row) {
        std::vector<int> place;
        const Window menu = RightClickOpens(2 * 200, 2 * 200, place);
        ASSERT_NE(menu, 0u);
        const int rowHeight = place[3] / 8; // "Follow the host", then 100 % to 300 %
        screen.Click(menu, place[2] / 2, row * rowHeight + rowHeight / 2);
        plugin.IdleUntil([&] { return screen.OnlyChild(editor) == 0; });
    };
    // A host that can resize its frame is asked to, once, with the new size.
    plugin.TestHost().SetCapabilities({"sizeWindow"});
    pick(3); // 150 %
    EXPECT_TRUE(plugin.IdleUntil([&] { return Size(editor) == std::vector<int>{648, 536}; }))
        << Size(editor)[0] << " x " << Size(editor)[1];
    int sizeRequests = 0;
    for (const vsthost::HostCall& call : plugin.Traffic().Snapshot())
        if (call.opcode == audioMasterSizeWindow) {
            ++sizeRequests;
            EXPECT_EQ((std::vector<long>{call.index, static_cast<long>(call.value)}), (std::vector<long>{648, 536}));
        }
    EXPECT_EQ(sizeRequests, 1);
    plugin.TestHost().SetCapabilities({});
    EXPECT_EQ(plugin.ShowsPanel(screen, editor, false, 3000, 1.5), "");
    EXPECT_NE(SettingsText().find("scale=1.5"), std::string::npos) << SettingsText();

    PluginEditor another;
    ASSERT_TRUE(another.Created());
    EXPECT_EQ(RectSize(another), (std::vector<int>{648, 536}));

    plugin.Traffic().Clear();
    pick(0); // follow the host, which here is the desktop's 200 %
    EXPECT_TRUE(plugin.IdleUntil([&] { return Size(editor) == std::vector<int>{kWidth, kHeight}; }));
    EXPECT_NE(SettingsText().find("scale=host"), std::string::npos) << SettingsText();
    EXPECT_EQ(RectSize(another), (std::vector<int>{kWidth, kHeight}));
    // A host that cannot is not asked; the editor's own window has its size all the same.
    for (const vsthost::HostCall& call : plugin.Traffic().Snapshot()) EXPECT_NE(call.opcode, audioMasterSizeWindow);
}

// A damaged settings file means following the host, and is left as it is.
TEST_F(ScaledEditor, ADamagedSettingsFileIsSurvived)
{
    std::filesystem::create_directories(settings.EditorSettingsFile().parent_path());
    const std::string junk = "scale=\x01\x02\xff\nnonsense";
    std::ofstream(settings.EditorSettingsFile(), std::ios::binary) << junk;
    PluginEditor another;
    ASSERT_TRUE(another.Created());
    const Window other = screen.CreateParent(60, 60, kWidth, kHeight);
    ASSERT_TRUE(another.Open(other));
    EXPECT_EQ(RectSize(another), (std::vector<int>{kWidth, kHeight}));
    EXPECT_EQ(SettingsText(), junk);
    another.Close();
}
