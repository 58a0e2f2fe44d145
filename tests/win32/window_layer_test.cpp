// The window layer's own parts, linked into this program: the input tables, the
// folders, resource images by name, text, resizing with the host's windows,
// dialogs without a window, the class count and the entry box's bookkeeping.
#include "WindowTestHost.h"

#include "AmpPanel.h"
#include "EditorInputWin32.h"
#include "EditorTestSupport.h"
#include "EditorNativeWin32.h"
#include "IControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace wintest;
using namespace win32;

namespace {

// An editor of this program with the amplifier's panel, its images taken from
// this program's own resources.
struct LinkedEditor {
    LinkedEditor()
    {
        editor = new IEditorWindow(&plugin, AmpPanel::Width, AmpPanel::Height, AmpPanel::FrameRate);
        editor->SetModuleHandle(IEditorWindow::LibraryModule());
        AmpPanel::Build(*editor);
        plugin.AttachEditor(editor); // the plug-in owns it from here
    }
    HWND Open(HWND parent)
    {
        auto* window = static_cast<HWND>(editor->OpenEditorWindow(parent));
        Drain();
        return window;
    }

    PanelTestEffect plugin;
    IEditorWindow* editor = nullptr;
};

int ChildrenOfClass(HWND parent, const char* className)
{
    int count = 0;
    for (HWND child = FindWindowExA(parent, nullptr, className, nullptr); child;
         child = FindWindowExA(parent, child, className, nullptr))
        ++count;
    return count;
}

std::string FolderOf(const char* path, int outSize = 256)
{
    std::string out(static_cast<std::size_t>(outSize), 'x');
    FolderOfPath(path, out.data(), outSize);
    return out.c_str();
}

} // namespace

TEST(WindowLayer, VirtualKeysBecomeTheEditorsKeyCodes)
{
    const struct {
        WPARAM key;
        int code;
    } cases[] = {
        {VK_SPACE, 0}, {VK_UP, 1}, {VK_DOWN, 2}, {VK_LEFT, 3}, {VK_RIGHT, 4}, {'0', 5}, {'9', 14},
        {'A', 15},     {'Z', 40},  {0x61, 15},   {0x7A, 40},   {VK_RETURN, -1}, {VK_SHIFT, -1}, {0x5B, -1},
        {0x60, -1},    {0x7B, -1}, {0x2F, -1},   {0x3A, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(TranslateVirtualKey(c.key), c.code) << "virtual key " << c.key;
}

TEST(WindowLayer, WheelNotchesAndMouseKeysComeFromTheMessage)
{
    // Deltas of one run of messages, and the notches each makes: smooth scrolling
    // adds up to whole notches, a turn back starts afresh.
    const struct {
        std::vector<short> deltas;
        std::vector<int> steps;
    } runs[] = {
        {{120, -240, 360}, {1, -2, 3}},
        {{40, 40, 40}, {0, 0, 1}},
        {{119, 1, 119}, {0, 1, 0}},
        {{-60, -60, -60}, {0, -1, 0}},
        {{100, -100, -20}, {0, 0, -1}},
        {{-32768}, {-273}},
    };
    for (const auto& run : runs) {
        int remainder = 0;
        std::vector<int> steps;
        for (short d : run.deltas) steps.push_back(WheelSteps(MAKEWPARAM(MK_LBUTTON, static_cast<WORD>(d)), remainder));
        EXPECT_EQ(steps, run.steps) << ::testing::PrintToString(run.deltas);
    }

    const IMouseKeys none = MouseKeysOf(0);
    EXPECT_FALSE(none.left || none.right || none.shift || none.control);
    const IMouseKeys all = MouseKeysOf(MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL);
    EXPECT_TRUE(all.left && all.right && all.shift && all.control);
    EXPECT_FALSE(MouseKeysOf(MK_MBUTTON).left);
}

TEST(WindowLayer, FoldersEndWithTheirBackslash)
{
    EXPECT_EQ(FolderOf("C:\\Hosts\\Plug-ins\\Tarnwell.dll"), "C:\\Hosts\\Plug-ins\\");
    EXPECT_EQ(FolderOf("C:\\Tarnwell.dll"), "C:\\");
    EXPECT_EQ(FolderOf("Tarnwell.dll"), "");   // no backslash
    EXPECT_EQ(FolderOf("C:\\Plug-ins\\"), ""); // nothing after it
    EXPECT_EQ(FolderOf(""), "");
    EXPECT_EQ(FolderOf(nullptr), "");
    // A folder that does not fit is no folder, rather than a cut one.
    EXPECT_EQ(FolderOf("C:\\Plug-ins\\Tarnwell.dll", 12), "");
    EXPECT_EQ(FolderOf("C:\\Plug-ins\\Tarnwell.dll", 13), "C:\\Plug-ins\\");

    LinkedEditor linked;
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string expected(program);
    expected.erase(expected.rfind('\\') + 1);
    char folder[256] = "x";
    linked.editor->HostDirectory(folder, sizeof folder);
    EXPECT_EQ(folder, expected);
    // Linked into a program, the plug-in's module is the program.
    linked.editor->PluginDirectory(folder, sizeof folder);
    EXPECT_EQ(folder, expected);
}

TEST(WindowLayer, ResourceImagesAreDecodedByTheNamesExtension)
{
    LinkedEditor linked;
    EXPECT_EQ(linked.editor->ModuleHandle(), GetModuleHandleA(nullptr));
    const struct {
        int id;
        const char* name;
        int width; // 0: no image
    } cases[] = {
        {102, "img/background.png", 432}, {101, "KNOB.PNG", 36},  {100, "xpng", 30}, // no dot: from the second character
        {102, "img/background.jpg", 0},   {102, "a.jpeg", 0},     // no JPG resource of that id
        {102, "img/background.bmp", 0},   {102, "png", 0},        {999, "missing.png", 0},
    };
    for (const auto& c : cases) {
        std::unique_ptr<IPixelSurface> image(linked.editor->LoadResourceImage(c.id, c.name));
        if (c.width == 0) {
            EXPECT_EQ(image, nullptr) << c.name;
        } else {
            ASSERT_NE(image, nullptr) << c.name;
            EXPECT_EQ(image->Width(), c.width) << c.name;
        }
    }
}

TEST(WindowLayer, TextIsDrawnIntoTheSurfaceAndItsFontGoesWithTheEditor)
{
    const int gdiBefore = LiveGdiObjects();
    {
        LinkedEditor linked;
        IEditorWindow& e = *linked.editor;
        e.MarkAllControlsDirty();
        e.RedrawArea({0, 0, 432, 357});
        ITextStyle style;
        style.size = 14;
        style.color = {255, 255, 255, 255};
        EXPECT_TRUE(e.WriteText(style, "", {0, 100, 432, 140}));
        // Where the text lands for each alignment: its leftmost changed column.
        int leftmost[3] = {};
        for (int align = 0; align < 3; ++align) {
            e.RedrawArea({0, 0, 432, 357});
            std::vector<std::uint32_t> before(e.SurfacePixels(), e.SurfacePixels() + 432 * 357);
            style.align = align;
            ASSERT_TRUE(e.WriteText(style, "Tarnwell", {100, 120, 300, 140}));
            GdiFlush();
            leftmost[align] = 432;
            for (int y = 110; y < 150; ++y)
                for (int x = 0; x < 432; ++x)
                    if ((e.SurfacePixels()[y * 432 + x] ^ before[y * 432 + x]) & 0xFFFFFF)
                        leftmost[align] = std::min(leftmost[align], x);
        }
        EXPECT_GE(leftmost[0], 100);
        EXPECT_LT(leftmost[0], leftmost[1]);
        EXPECT_LT(leftmost[1], leftmost[2]);
        EXPECT_LT(leftmost[2], 300);
    }
    EXPECT_EQ(LiveGdiObjects(), gdiBefore);
}

TEST(WindowLayer, ChangingSizeGrowsTheWindowAndTheHostsWindowsAroundIt)
{
    LinkedEditor linked;
    Frame frame(40, 140, 450, 380);
    HWND window = linked.Open(frame.Handle());
    ASSERT_NE(window, nullptr);
    RECT mainBefore{};
    GetWindowRect(HostMainWindow(), &mainBefore);

    linked.editor->ChangeSize(500, 400);
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, 500);
    EXPECT_EQ(r.bottom - r.top, 400);
    GetWindowRect(frame.Handle(), &r);
    EXPECT_EQ(r.right - r.left, 450 + 68);
    EXPECT_EQ(r.bottom - r.top, 380 + 43);
    // The frame's parent grows too (the frame is a child); it is as far as it goes.
    GetWindowRect(HostMainWindow(), &r);
    EXPECT_EQ(r.right - r.left, mainBefore.right - mainBefore.left + 68);
    EXPECT_EQ(r.bottom - r.top, mainBefore.bottom - mainBefore.top + 43);
    SetWindowPos(HostMainWindow(), nullptr, 0, 0, mainBefore.right - mainBefore.left,
                 mainBefore.bottom - mainBefore.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(linked.editor->Surface()->Width(), 500);
    EXPECT_EQ(linked.editor->Surface()->Height(), 400);
    EXPECT_EQ(linked.editor->ControlCount(), 0); // the caller builds the panel anew
    // An editor without controls draws nothing, but its paints are answered.
    const int paints = PaintsSeen(window);
    InvalidateRect(window, nullptr, FALSE);
    PumpFor(100);
    EXPECT_GE(PaintsSeen(window) - paints, 1);
    EXPECT_LE(PaintsSeen(window) - paints, 3);
    linked.editor->CloseEditorWindow();
}

TEST(WindowLayer, WithoutAWindowTheDialogsAndTheBoxAreRefused)
{
    LinkedEditor linked;
    IEditorWindow& e = *linked.editor;
    char file[64] = "unchanged";
    e.AskForFile(file, sizeof file, 0, nullptr);
    EXPECT_STREQ(file, "");
    IColorARGB colour{255, 1, 2, 3};
    EXPECT_FALSE(e.AskForColor(colour, "Colour"));
    EXPECT_EQ(colour.red, 1);
    e.EditParameterText(e.Control(AmpPanel::FirstKnobIndex), linked.plugin.Parameter(0));
    EXPECT_EQ(e.NativeState()->entryBox, nullptr);
}

TEST(WindowLayer, TheClassIsRegisteredOnceForAllEditorsAndAFailedOpenGivesItBack)
{
    LinkedEditor first, second;
    Frame frame(40, 140);
    EXPECT_EQ(EditorWindowClassUsers(), 0);
    ASSERT_NE(first.Open(frame.Handle()), nullptr);
    ASSERT_NE(second.Open(frame.Handle()), nullptr);
    EXPECT_EQ(EditorWindowClassUsers(), 2);
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), kEditorWindowClass, &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_DBLCLKS));
    first.editor->CloseEditorWindow();
    EXPECT_EQ(EditorWindowClassUsers(), 1);
    EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), kEditorWindowClass, &wc));
    second.editor->CloseEditorWindow();
    EXPECT_EQ(EditorWindowClassUsers(), 0);
    EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), kEditorWindowClass, &wc));

    // A child window needs a parent: the open fails and takes nothing.
    EXPECT_EQ(first.editor->OpenEditorWindow(nullptr), nullptr);
    EXPECT_EQ(first.editor->NativeWindow(), nullptr);
    EXPECT_EQ(EditorWindowClassUsers(), 0);
    EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), kEditorWindowClass, &wc));
}

TEST(WindowLayer, OneBoxAtATimeAndClosingTheWindowForgetsIt)
{
    LinkedEditor linked;
    Frame frame(40, 140);
    HWND window = linked.Open(frame.Handle());
    ASSERT_NE(window, nullptr);
    IEditorWindow& e = *linked.editor;
    IControl* level = e.Control(AmpPanel::FirstKnobIndex);
    e.EditParameterText(level, linked.plugin.Parameter(0));
    e.EditParameterText(e.Control(AmpPanel::SwitchIndex), linked.plugin.Parameter(4));
    EXPECT_EQ(ChildrenOfClass(window, "EDIT"), 1);
    EXPECT_EQ(ChildrenOfClass(window, "COMBOBOX"), 0);
    IEditorWindow::Native& n = *e.NativeState();
    EXPECT_EQ(e.ValueEntryControl(), level);
    EXPECT_EQ(e.ValueEntryParameter(), linked.plugin.Parameter(0));
    e.SetValueEntryState(IEntryState::Commit); // as Enter would

    e.CloseEditorWindow();
    EXPECT_EQ(n.entryBox, nullptr);
    EXPECT_FALSE(e.ValueEntryIsOpen());
    EXPECT_EQ(n.entryPreviousProc, nullptr);
    EXPECT_EQ(e.ValueEntryState(), IEntryState::Idle);
    EXPECT_EQ(n.entryFont, nullptr);
    // Reopened, the editor's ticks have no box to serve and a new one opens.
    window = linked.Open(frame.Handle());
    ASSERT_TRUE(PumpTicks(window, 2));
    EXPECT_EQ(linked.plugin.Parameter(0)->value, 0.5);
    e.EditParameterText(level, linked.plugin.Parameter(0));
    EXPECT_EQ(ChildrenOfClass(window, "EDIT"), 1);
    e.CloseEditorWindow();
}
