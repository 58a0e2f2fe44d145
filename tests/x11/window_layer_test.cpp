// The X11 window layer linked in directly: its translation tables, the window
// against the editor's own surface, text into the surface, resizing, visuals,
// the folders and the web-page opener.
#include "X11TestSupport.h"
#include "EditorNativeX11.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace x11test;

// Checks the key numbering the editor uses. Space is 0 and the four arrows are 1 to 4. Digits run
// from 5, so 9 gives 5 + 9 = 14. Letters run from 15 whatever their case, so m gives 15 + 12 = 27
// and z gives 40. Any other symbol gives -1.
TEST(KeyCodes, FollowTheEditorsTable)
{
    struct Case {
        KeySym symbol;
        int code;
    };
    // XK_KP_3 expects 8, the same code as the top-row 3 (5 + 3), so keypad digits share the digit
    // codes.
    const Case cases[] = {{XK_space, 0}, {XK_Up, 1},     {XK_Down, 2},   {XK_Left, 3},      {XK_Right, 4},
                          {XK_0, 5},     {XK_9, 14},     {XK_KP_3, 8},   {XK_a, 15},        {XK_A, 15},
                          {XK_z, 40},    {XK_Z, 40},     {XK_m, 27},     {XK_Return, -1},   {XK_F1, -1},
                          {XK_exclam, -1}, {XK_Escape, -1}};
    for (const Case& c : cases) EXPECT_EQ(x11::KeyCodeForSymbol(c.symbol), c.code) << XKeysymToString(c.symbol);
}

// The event state holds the buttons down before the event, so a press adds its button and a
// release takes it away. Releasing Button3 with Button1Mask | Button3Mask leaves only left. Button
// 0 only reads the state. Mod1Mask comes out as alt, and Button4 sets neither left nor right.
TEST(MouseKeys, StateBeforeTheEventPlusThePressedButton)
{
    struct Case {
        unsigned int state;
        unsigned int button;
        bool press;
        // The expected flags in field order: left, right, shift, control, alt, matching the
        // vectors compared below.
        IMouseKeys keys;
    };
    const Case cases[] = {
        {0, Button1, true, {true, false, false, false, false}},
        {Button1Mask, Button1, false, {false, false, false, false, false}},
        {0, Button3, true, {false, true, false, false, false}},
        {Button1Mask | Button3Mask, Button3, false, {true, false, false, false, false}},
        {ShiftMask | ControlMask | Mod1Mask, Button4, true, {false, false, true, true, true}},
        {Button1Mask | ShiftMask, 0, false, {true, false, true, false, false}},
    };
    for (const Case& c : cases) {
        const IMouseKeys k = x11::MouseKeysFor(c.state, c.button, c.press);
        // Both sides become vectors so a failure prints all five flags at once.
        EXPECT_EQ((std::vector<bool>{k.left, k.right, k.shift, k.control, k.alt}),
                  (std::vector<bool>{c.keys.left, c.keys.right, c.keys.shift, c.keys.control, c.keys.alt}))
            << "state " << c.state << " button " << c.button;
    }
}

// The editor class itself, on a plug-in with the amplifier's parameters.
class LinkedEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.Usable()) << screen.Problem() << ": needs an X display with XTEST (run under xvfb-run)";
        // The editor is built over the test effect at panel size and panel frame rate. The panel's
        // controls are added before the effect takes ownership in AttachEditor.
        editor = new IEditorWindow(&effect, PanelWidth, PanelHeight, AmpPanel::FrameRate);
        editor->SetModuleHandle(IEditorWindow::LibraryModule());
        AmpPanel::Build(*editor);
        effect.AttachEditor(editor);
    }

    // Idles until the window shows exactly the editor's surface.
    std::string ShowsSurface(Window window)
    {
        // Each round idles the editor, waits 5 ms, grabs the window and compares it with the
        // surface. The rounds go on for up to 3 s, and the last difference text is returned, empty
        // when the two matched.
        std::string problem;
        const auto start = std::chrono::steady_clock::now();
        do {
            editor->EditorIdle();
            Pause(5);
            problem = Difference(screen.Grab(window), SurfacePicture());
        } while (!problem.empty() && MillisecondsSince(start) < 3000);
        return problem;
    }
    Picture SurfacePicture() const
    {
        Picture p;
        IPixelSurface* s = editor->Surface();
        // Rows are read with RowSpan as the stride, not the width. The top byte is masked off, so
        // only the colour channels are compared with the grab.
        for (int y = 0; y < PanelHeight; ++y)
            for (int x = 0; x < PanelWidth; ++x) p.push_back(s->Pixels()[y * s->RowSpan() + x] & 0xFFFFFF);
        return p;
    }
    Window Open(Window parent)
    {
        // The X window id travels as the editor's void* parent through uintptr_t, and the returned
        // handle comes back the same way.
        void* handle = editor->OpenEditorWindow(reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)));
        return static_cast<Window>(reinterpret_cast<std::uintptr_t>(handle));
    }

    TestScreen screen;
    PanelTestEffect effect;
    IEditorWindow* editor = nullptr; // the effect owns it
};

TEST_F(LinkedEditor, FirstPaintIsTheSurface)
{
    EXPECT_EQ(editor->NativeWindow(), nullptr);
    const Window parent = screen.CreateParent(100, 100);
    const Window window = Open(parent);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(screen.OnlyChild(parent), window);
    EXPECT_TRUE(editor->IsWindowOpen());
    EXPECT_EQ(ShowsSurface(window), "");
    // The fresh surface must match the reference panel drawn for the default values (four at 0.5,
    // the last at 1.0).
    EXPECT_EQ(Difference(SurfacePicture(), ReferencePanel({0.5f, 0.5f, 0.5f, 0.5f, 1.0f})), "");
    editor->CloseEditorWindow();
    EXPECT_FALSE(editor->IsWindowOpen());
    EXPECT_FALSE(editor->PresentArea({0, 0, 10, 10})) << "nothing to present into";
}

// The host destroys its window (and the editor's with it), and the editor draws
// once more before it reads the DestroyNotify: the failed drawing must reach
// neither the process's error handler (the default one ends the host) nor break
// the editor, whichever way Xlib reads the error.
int processErrors = 0;
int CountProcessError(Display*, XErrorEvent*)
{
    // Returning 0 lets Xlib carry on. The count is how the test sees whether any error leaked out.
    ++processErrors;
    return 0;
}

TEST_F(LinkedEditor, ErrorsOfAWindowThatIsGoneNeverReachTheProcessHandler)
{
    // The process handler is swapped for the counter and put back at the end. The count is checked
    // only after the handler has been restored.
    XErrorHandler previous = XSetErrorHandler(CountProcessError);
    processErrors = 0;
    for (const bool readBySync : {true, false}) {
        const Window parent = screen.CreateParent(100, 100);
        const Window window = Open(parent);
        ASSERT_NE(window, 0u);
        EXPECT_EQ(ShowsSurface(window), "");
        // Taken before the parent dies. n.display is the connection the editor draws on, flushed
        // or synced on its own, apart from the test's connection.
        IEditorWindow::Native& n = *editor->NativeState();
        screen.Destroy(parent);
        // Makes the destruction reach the server before the editor draws into the dead window.
        XSync(screen.Connection(), False);
        // The editor has not yet read the DestroyNotify, so it still reports the present as done.
        EXPECT_TRUE(editor->PresentArea({0, 0, PanelWidth, PanelHeight}));
        if (readBySync) XSync(n.display, False); // read while waiting for a reply
        else XFlush(n.display);                  // read among the events by the idle call
        Pause(50);
        // Up to five idle calls, 10 ms apart, give the editor the chance to read the DestroyNotify
        // and close.
        for (int i = 0; i < 5 && editor->IsWindowOpen(); ++i) {
            editor->EditorIdle();
            Pause(10);
        }
        EXPECT_FALSE(editor->IsWindowOpen()) << "the DestroyNotify closed the editor";
    }
    XSetErrorHandler(previous);
    EXPECT_EQ(processErrors, 0);
}

// Ticks keep the frame rate on average (24 a second), with room for a busy
// machine but not for a wrong rate.
TEST_F(LinkedEditor, TicksComeAtTheFrameRate)
{
    const Window parent = screen.CreateParent(100, 100);
    ASSERT_NE(Open(parent), 0u);
    IEditorWindow::Native& n = *editor->NativeState();
    // Idles once before taking lastTick, so counting starts from the editor's state after its
    // first idle call.
    editor->EditorIdle();
    int ticks = 0;
    auto last = n.lastTick;
    const auto start = std::chrono::steady_clock::now();
    while (MillisecondsSince(start) < 2000) {
        editor->EditorIdle();
        // Counts changes of lastTick. Polling every 2 ms is well below the tick spacing, so each
        // tick is seen on its own.
        if (n.lastTick != last) {
            ++ticks;
            last = n.lastTick;
        }
        Pause(2);
    }
    // At 24 a second, ticks are about 41.7 ms apart. The 38 to 48 ms window passes roughly 42 to
    // 52 ticks in 2 s. With no ticks the mean is infinite and fails the upper bound.
    const double meanMs = 2000.0 / ticks;
    std::printf("[ FIGURE   ] %d ticks in 2 s: %.1f ms apart on average\n", ticks, meanMs);
    EXPECT_GT(meanMs, 38.0) << ticks << " ticks";
    EXPECT_LT(meanMs, 48.0) << ticks << " ticks";
    editor->CloseEditorWindow();
}

TEST_F(LinkedEditor, ParentOfAnotherVisualStillShowsThePanel)
{
    // A 32-bit visual, as compositing desktops give windows with transparency.
    XVisualInfo info{};
    Display* d = screen.Connection();
    ASSERT_TRUE(XMatchVisualInfo(d, DefaultScreen(d), 32, TrueColor, &info));
    XSetWindowAttributes a{};
    // A window whose visual differs from its parent's needs its own colormap and border pixel, or
    // X refuses it.
    a.colormap = XCreateColormap(d, DefaultRootWindow(d), info.visual, AllocNone);
    a.border_pixel = 0;
    a.background_pixel = 0;
    a.override_redirect = True;
    const Window parent = XCreateWindow(d, DefaultRootWindow(d), 100, 100, PanelWidth, PanelHeight, 0, 32, InputOutput,
                                        info.visual, CWColormap | CWBorderPixel | CWBackPixel | CWOverrideRedirect, &a);
    XMapRaised(d, parent);
    XSync(d, False);
    const Window window = Open(parent);
    ASSERT_NE(window, 0u);
    XWindowAttributes got{};
    ASSERT_TRUE(XGetWindowAttributes(d, window, &got));
    // The editor's window stays at depth 24 under a 32-bit parent.
    EXPECT_EQ(got.depth, 24) << "the fourth byte is not shown as opacity";
    EXPECT_EQ(ShowsSurface(window), "");
    editor->CloseEditorWindow();
    // The editor closes first, then its parent goes, and the colormap is freed last.
    XDestroyWindow(d, parent);
    XFreeColormap(d, a.colormap);
}

TEST_F(LinkedEditor, WriteTextDrawsIntoTheSurface)
{
    ITextStyle style;
    // The expected ink is 0xFF0000, so these four values give opaque red.
    style.color = {255, 255, 0, 0};
    const IRectangle rect{40, 120, 400, 160};
    // Before a window is open the call fails. Empty text succeeds without needing a display.
    EXPECT_FALSE(editor->WriteText(style, "Tarnwell", rect)) << "no display without a window";
    EXPECT_TRUE(editor->WriteText(style, "", rect)) << "no text is done at once";

    const Window parent = screen.CreateParent(100, 100);
    ASSERT_NE(Open(parent), 0u);
    editor->EditorIdle();
    const Picture before = SurfacePicture();
    // The alpha byte at (50, 130), inside the text rectangle, is kept so the check below can show
    // that text drawing leaves alpha alone.
    const std::uint32_t alphaBefore = editor->Surface()->Pixels()[130 * editor->Surface()->RowSpan() + 50] >> 24;

    // Where the red ink lands, for each alignment.
    auto inkColumns = [&](int align, int& first, int& last) {
        // Repaints the whole panel so each alignment is compared against a surface free of earlier
        // text.
        editor->RedrawArea({0, 0, PanelWidth, PanelHeight});
        style.align = align;
        EXPECT_TRUE(editor->WriteText(style, "Tarnwell", rect));
        first = INT_MAX;
        last = -1;
        const Picture after = SurfacePicture();
        for (int y = 0; y < PanelHeight; ++y)
            for (int x = 0; x < PanelWidth; ++x) {
                // Indexes with PanelWidth, because a Picture is packed without the surface's row
                // stride.
                const std::size_t i = static_cast<std::size_t>(y * PanelWidth + x);
                if (after[i] == before[i]) continue;
                EXPECT_EQ(after[i], 0xFF0000u) << "only text colour is drawn, at " << x << ", " << y;
                EXPECT_TRUE(y >= rect.top && y < rect.bottom) << "from the rectangle's top, at " << y;
                first = std::min(first, x);
                last = std::max(last, x);
            }
    };
    int leftFirst = 0, leftLast = 0, centreFirst = 0, centreLast = 0, rightFirst = 0, rightLast = 0;
    inkColumns(ITextStyle::Left, leftFirst, leftLast);
    inkColumns(ITextStyle::Centre, centreFirst, centreLast);
    inkColumns(ITextStyle::Right, rightFirst, rightLast);
    ASSERT_GE(leftLast, leftFirst) << "some text was drawn";
    // Left text starts within 3 px of the left edge, and right text ends within 4 px of the right
    // edge.
    EXPECT_LE(leftFirst, rect.left + 3);
    EXPECT_GE(rightLast, rect.right - 4);
    EXPECT_LT(leftFirst, centreFirst);
    EXPECT_LT(centreFirst, rightFirst);
    // Centred ink must sit within 3 px of the rectangle's middle, (40 + 400) / 2 = 220.
    EXPECT_NEAR((centreFirst + centreLast) / 2.0, (rect.left + rect.right) / 2.0, 3.0);
    EXPECT_EQ(editor->Surface()->Pixels()[130 * editor->Surface()->RowSpan() + 50] >> 24, alphaBefore);

    // Text hanging off the surface is cut, not refused.
    EXPECT_TRUE(editor->WriteText(style, "Tarnwell\nsecond line", {-50, PanelHeight - 5, 30, PanelHeight + 20}));
    editor->CloseEditorWindow();
}

TEST_F(LinkedEditor, ChangeSizeGrowsTheWindowAndTheHostsInnerWindow)
{
    // A host frame (top level) holding an inner window that holds the editor.
    Display* d = screen.Connection();
    const Window frame = screen.CreateParent(100, 100, 700, 600);
    const Window inner = XCreateSimpleWindow(d, frame, 10, 10, PanelWidth, PanelHeight, 0, 0, 0x808080);
    XMapWindow(d, inner);
    XSync(d, False);
    const Window window = Open(inner);
    ASSERT_NE(window, 0u);
    // Resizes the editor's own window and its direct parent, the host's inner window. The
    // top-level frame is left at its own size.
    editor->ChangeSize(500, 400);
    editor->EditorIdle();
    XSync(d, False);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(screen.Geometry(window, x, y, w, h));
    EXPECT_EQ((std::vector<int>{w, h}), (std::vector<int>{500, 400}));
    ASSERT_TRUE(screen.Geometry(inner, x, y, w, h));
    EXPECT_EQ((std::vector<int>{w, h}), (std::vector<int>{500, 400}));
    ASSERT_TRUE(screen.Geometry(frame, x, y, w, h));
    EXPECT_EQ((std::vector<int>{w, h}), (std::vector<int>{700, 600})) << "the top level is the desktop's";
    EXPECT_EQ(editor->Surface()->Width(), 500);
    EXPECT_EQ(editor->ControlCount(), 0) << "the caller rebuilds the controls";
    editor->CloseEditorWindow();
}

std::string ExecutableFolder()
{
    char path[PATH_MAX] = {};
    // readlink writes no terminator, so the buffer is zeroed and one byte is kept free. On failure
    // the path is empty.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string s(path, n > 0 ? static_cast<std::size_t>(n) : 0);
    // Keeps the trailing slash. With no slash, rfind gives npos, and npos + 1 wraps to 0, so the
    // result is empty.
    return s.substr(0, s.rfind('/') + 1);
}

TEST_F(LinkedEditor, FoldersEndWithTheSeparator)
{
    // Both buffers are prefilled so the test shows the calls overwrote them.
    char out[PATH_MAX] = "stale";
    editor->HostDirectory(out, sizeof out);
    EXPECT_EQ(std::string(out), ExecutableFolder());
    std::strcpy(out, "stale");
    editor->PluginDirectory(out, sizeof out);
    EXPECT_EQ(std::string(out), ExecutableFolder()) << "the editor is linked into this program";
    char tiny[4] = "abc";
    editor->HostDirectory(tiny, sizeof tiny);
    // A four-byte buffer cannot hold the folder, so it comes back empty rather than holding a
    // cut-off path.
    EXPECT_STREQ(tiny, "") << "a folder that does not fit is not cut";
    EXPECT_NE(IEditorWindow::LibraryModule(), nullptr);
}

TEST_F(LinkedEditor, NoChooserWithoutADialogToolkit)
{
    const Window parent = screen.CreateParent(100, 100);
    ASSERT_NE(Open(parent), 0u);
    char out[64] = "stale";
    // Without a dialog toolkit the chooser gives an empty path. AskForColor fails and leaves the
    // colour unchanged.
    editor->AskForFile(out, sizeof out, 1, "/tmp");
    EXPECT_STREQ(out, "");
    IColorARGB colour{255, 1, 2, 3};
    EXPECT_FALSE(editor->AskForColor(colour, "Colour"));
    EXPECT_EQ(colour.Packed(), (IColorARGB{255, 1, 2, 3}).Packed());
    editor->CloseEditorWindow();
}

TEST_F(LinkedEditor, WebPagesGoToTheDesktopsOpener)
{
    // A stand-in opener first on the path writes down what it was given.
    char folder[] = "/tmp/tarnwell-opener-XXXXXX";
    // mkdtemp fills in the XXXXXX and creates the folder.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string opener = std::string(folder) + "/xdg-open";
    const std::string record = std::string(folder) + "/opened";
    {
        std::ofstream script(opener);
        // The script writes its argument count and its first argument, joined by "|", into the
        // record file.
        script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << record << "'\n";
    }
    chmod(opener.c_str(), 0755);
    const char* previous = std::getenv("PATH");
    const std::string savedPath = previous ? previous : "";
    // Puts the script's folder first on PATH, so it is found before any real opener.
    setenv("PATH", (std::string(folder) + ":" + savedPath).c_str(), 1);

    // A URL is refused when a confirmation text is given, since nobody can be asked. A leading
    // dash and an empty URL are refused as well.
    EXPECT_FALSE(editor->OpenWebPage("https://example.org/a b", "Tarnwell", "Open the page?", "failed"))
        << "nobody can be asked to confirm";
    EXPECT_FALSE(editor->OpenWebPage("--help", "Tarnwell", nullptr, nullptr)) << "an option is no page";
    EXPECT_FALSE(editor->OpenWebPage("", "Tarnwell", nullptr, nullptr));
    // The spaces, ";" and "$(x)" must reach the opener unchanged as a single argument.
    EXPECT_TRUE(editor->OpenWebPage("https://example.org/a b;$(x)", "Tarnwell", nullptr, nullptr));
    std::string got;
    // The opener may run after the call returns, so the record is polled for up to 300 × 10 ms = 3
    // s.
    for (int i = 0; i < 300 && got.empty(); ++i) {
        Pause(10);
        std::ifstream in(record);
        std::stringstream text;
        text << in.rdbuf();
        got = text.str();
    }
    EXPECT_EQ(got, "1|https://example.org/a b;$(x)") << "one argument, no shell";

    // PATH becomes just the now-empty folder, so no opener can be found and the call must fail.
    // The original PATH is then restored and the files and folder are removed.
    setenv("PATH", folder, 1); // an empty folder: no opener at all
    unlink(opener.c_str());
    EXPECT_FALSE(editor->OpenWebPage("https://example.org/", "Tarnwell", nullptr, nullptr));
    setenv("PATH", savedPath.c_str(), 1);
    unlink(record.c_str());
    rmdir(folder);
}

} // namespace
