#pragma once
// The test host's side of the X server: a connection of its own, parent windows
// as a host makes them, input through the XTEST extension, window pictures; the
// plug-in library opened through the dispatcher; and the panel as the headless
// editor draws it, to compare windows with.
// GoogleTest and the project's headers come before Xlib's, whose macros (None,
// Bool, True) would clash with their names.
#include "AmpPanel.h"
#include "EditorTestSupport.h"
#include "Host.h"
#include "IOffscreenEditor.h"
#include "Instance.h"
#include "PluginModule.h"

#include <gtest/gtest.h>
#include <png.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace x11test {

constexpr int PanelWidth = AmpPanel::Width;
constexpr int PanelHeight = AmpPanel::Height;
using Picture = std::vector<std::uint32_t>; // 0x00RRGGBB, row after row

inline void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The test's own connection and what it does with it.
class TestScreen {
public:
    TestScreen()
    {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name) {
            problem = "no DISPLAY";
            return;
        }
        // A server just started by xvfb-run may still be refusing connections.
        for (int attempt = 0; attempt < 20 && !display; ++attempt) {
            if (attempt) Pause(50);
            display = XOpenDisplay(nullptr);
        }
        if (!display) {
            problem = std::string("cannot connect to ") + name;
            return;
        }
        int event = 0, error = 0, major = 0, minor = 0;
        hasXTest = XTestQueryExtension(display, &event, &error, &major, &minor);
        if (!hasXTest) problem = "the server has no XTEST";
        // Keys go to the window under the pointer, as on a desktop where the
        // host's window has the focus.
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
    }
    ~TestScreen()
    {
        if (display) XCloseDisplay(display);
    }
    TestScreen(const TestScreen&) = delete;
    TestScreen& operator=(const TestScreen&) = delete;

    bool Usable() const { return display && hasXTest; }
    // Why the screen is not usable.
    const std::string& Problem() const { return problem; }
    Display* Connection() const { return display; }

    // A top-level window such as a host's editor frame, mapped and shown.
    Window CreateParent(int x, int y, int w = PanelWidth, int h = PanelHeight)
    {
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixel = 0x203040;
        a.event_mask = StructureNotifyMask;
        const Window w0 = XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w),
                                        static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
        XMapRaised(display, w0);
        XEvent e;
        do XWindowEvent(display, w0, StructureNotifyMask, &e);
        while (e.type != MapNotify);
        XSync(display, False);
        return w0;
    }
    void Destroy(Window w)
    {
        XDestroyWindow(display, w);
        XSync(display, False);
    }

    std::vector<Window> Children(Window w) const
    {
        Window root = 0, parent = 0, *list = nullptr;
        unsigned int count = 0;
        std::vector<Window> children;
        if (XQueryTree(display, w, &root, &parent, &list, &count)) children.assign(list, list + count);
        if (list) XFree(list);
        return children;
    }
    Window OnlyChild(Window w) const
    {
        const std::vector<Window> children = Children(w);
        return children.size() == 1 ? children[0] : 0;
    }
    // Position within the parent and size.
    bool Geometry(Window w, int& x, int& y, int& width, int& height) const
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display, w, &a)) return false;
        x = a.x;
        y = a.y;
        width = a.width;
        height = a.height;
        return true;
    }
    std::string Name(Window w) const
    {
        char* name = nullptr;
        std::string text;
        if (XFetchName(display, w, &name) && name) text = name;
        if (name) XFree(name);
        return text;
    }

    // Fake input; positions are in the window's coordinates.
    void MoveTo(Window w, int x, int y)
    {
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(display, w, DefaultRootWindow(display), x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
        XSync(display, False);
    }
    void Press(unsigned int button)
    {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XSync(display, False);
    }
    void Release(unsigned int button)
    {
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        XSync(display, False);
    }
    void Click(Window w, int x, int y, unsigned int button = Button1)
    {
        MoveTo(w, x, y);
        Press(button);
        Release(button);
    }
    void Key(KeySym symbol, bool down)
    {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down ? True : False, CurrentTime);
        XSync(display, False);
    }
    void Tap(KeySym symbol)
    {
        Key(symbol, true);
        Key(symbol, false);
    }
    // Digits, '.', ',', '-' and lower-case letters.
    void Type(const std::string& text)
    {
        for (char c : text) {
            KeySym s = NoSymbol;
            if (c >= '0' && c <= '9') s = XK_0 + static_cast<KeySym>(c - '0');
            else if (c >= 'a' && c <= 'z') s = XK_a + static_cast<KeySym>(c - 'a');
            else if (c == '.') s = XK_period;
            else if (c == '-') s = XK_minus;
            else if (c == ',') s = XK_comma;
            ASSERT_NE(s, static_cast<KeySym>(NoSymbol)) << "cannot type '" << c << "'";
            Tap(s);
        }
    }

    Picture Grab(Window w, int width = PanelWidth, int height = PanelHeight) const
    {
        Picture picture;
        XImage* image = XGetImage(display, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        if (!image) return picture;
        picture.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                    static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
        XDestroyImage(image);
        return picture;
    }

private:
    Display* display = nullptr;
    bool hasXTest = false;
    std::string problem;
};

// Where two pictures first differ, or "" when they are equal.
inline std::string Difference(const Picture& got, const Picture& want, int width = PanelWidth)
{
    if (got.size() != want.size()) return "sizes differ: " + std::to_string(got.size()) + " and " +
                                          std::to_string(want.size());
    std::size_t count = 0, first = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        if ((got[i] & 0xFFFFFF) != (want[i] & 0xFFFFFF) && count++ == 0) first = i;
    if (count == 0) return "";
    char text[160];
    std::snprintf(text, sizeof text, "%zu pixels differ, first at (%zu, %zu): %06x instead of %06x", count,
                  first % static_cast<std::size_t>(width), first / static_cast<std::size_t>(width),
                  got[first] & 0xFFFFFF, want[first] & 0xFFFFFF);
    return text;
}

// The panel as the headless editor draws it for these normalised parameter
// values, with the about panel shown or not.
inline Picture ReferencePanel(const std::vector<float>& values, bool aboutShown = false, double scale = 1.0)
{
    PanelTestEffect effect;
    auto* editor = new IOffscreenEditor(&effect, PanelWidth, PanelHeight, AmpPanel::FrameRate);
    AmpPanel::Build(*editor);
    editor->SetSystemScale(scale);
    effect.AttachEditor(editor);
    for (int i = 0; i < static_cast<int>(values.size()); ++i) editor->ApplyParameterFromPlugin(i, values[i], true);
    if (aboutShown) {
        editor->HandleMouseDown(30, 290, IMouseKeys{true});
        editor->HandleMouseUp(30, 290, IMouseKeys{});
    }
    editor->RedrawArea({0, 0, PanelWidth, PanelHeight});
    Picture picture;
    IPixelSurface* s = editor->Surface();
    for (int y = 0; y < s->Height(); ++y)
        for (int x = 0; x < s->Width(); ++x) picture.push_back(s->Pixels()[y * s->RowSpan() + x] & 0xFFFFFF);
    return picture;
}

// A picture as an RGB PNG file (screenshots for the README).
inline bool WritePng(const std::string& path, const Picture& picture, int width, int height)
{
    std::vector<unsigned char> rgb;
    for (std::uint32_t p : picture) {
        rgb.push_back(static_cast<unsigned char>(p >> 16));
        rgb.push_back(static_cast<unsigned char>(p >> 8));
        rgb.push_back(static_cast<unsigned char>(p));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr) != 0;
}

// The plug-in library, loaded once for the whole program.
inline vsthost::PluginModule& TarnwellModule()
{
    static vsthost::PluginModule module(TARNWELL_MODULE_PATH);
    return module;
}

// A gesture or report the plug-in sent its host, as text: "begin 1",
// "automate 1 0.25", "end 1"; other requests are left out.
inline std::vector<std::string> Gestures(const vsthost::HostTraffic& traffic)
{
    std::vector<std::string> list;
    for (const vsthost::HostCall& call : traffic.Snapshot()) {
        char text[64];
        if (call.opcode == audioMasterBeginEdit) std::snprintf(text, sizeof text, "begin %d", call.index);
        else if (call.opcode == audioMasterEndEdit) std::snprintf(text, sizeof text, "end %d", call.index);
        else if (call.opcode == audioMasterAutomate)
            std::snprintf(text, sizeof text, "automate %d %.3f", call.index, static_cast<double>(call.opt));
        else continue;
        list.emplace_back(text);
    }
    return list;
}

// One plug-in instance as a host holds it, set up and running.
class PluginEditor {
public:
    PluginEditor()
    {
        if (!TarnwellModule().Loaded()) return;
        if (!instance.Create(TarnwellModule().Entry(), &host)) return;
        instance.Open();
        instance.SetSampleRate(44100.0f);
        instance.SetBlockSize(512);
        instance.Resume();
        created = true;
    }

    bool Created() const { return created; }
    vsthost::Instance& Plugin() { return instance; }
    vsthost::HostTraffic& Traffic() { return host.Traffic(); }
    vsthost::Host& TestHost() { return host; }

    bool Open(Window parent)
    {
        this->parent = parent;
        return instance.OpenEditor(reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)));
    }
    void Close() { instance.CloseEditor(); }
    void Idle() const { instance.IdleEditor(); }

    // Idles as a host's user-interface loop does until the condition holds; false
    // when it never did within the time.
    bool IdleUntil(const std::function<bool()>& condition, int timeoutMs = 3000) const
    {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            Idle();
            if (condition()) return true;
            if (MillisecondsSince(start) > timeoutMs) return false;
            Pause(5);
        }
    }
    void IdleFor(int ms) const
    {
        IdleUntil([] { return false; }, ms);
    }

    std::vector<float> Values() const
    {
        std::vector<float> v;
        for (int i = 0; i < 5; ++i) v.push_back(instance.GetParameter(i));
        return v;
    }
    float Value(int index) const { return instance.GetParameter(index); }

    // Idles until the editor window shows the panel for the plug-in's current
    // values; the difference when it never does.
    std::string ShowsPanel(TestScreen& screen, Window editor, bool aboutShown = false, int timeoutMs = 3000,
                           double scale = 1.0) const
    {
        std::string problem;
        const int w = static_cast<int>(PanelWidth * scale + 0.5), h = static_cast<int>(PanelHeight * scale + 0.5);
        IdleUntil(
            [&] {
                problem = Difference(screen.Grab(editor, w, h), ReferencePanel(Values(), aboutShown, scale));
                return problem.empty();
            },
            timeoutMs);
        return problem;
    }

private:
    vsthost::Host host;
    vsthost::Instance instance;
    Window parent = 0;
    bool created = false;
};

} // namespace x11test
