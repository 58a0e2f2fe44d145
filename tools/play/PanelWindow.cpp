/*
 * Shows the plug-in's editor in its own fixed-size X11 window and keeps it running. Open reads the
 * editor's size, opens the display, creates and maps the window with title, class, size hints and
 * WM_DELETE_WINDOW, then passes the window id to OpenEditor. The caller calls Run repeatedly: it
 * drains X events, idles the editor and sleeps on the X connection between idles until time runs
 * out or the window is closed. Close undoes Open in reverse, editor first, and does nothing more
 * on a second call.
 */
#include "PanelWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <poll.h>

namespace play {
namespace {

constexpr const char* kTitle = "Tarnwell";
// effEditIdle about 50 times a second: the editor does all its drawing then.
constexpr auto kIdleInterval = std::chrono::milliseconds(20);

} // namespace

bool PanelWindow::Open()
{
    ERect rect{};
    // A rectangle with zero or negative width or height counts as no editor.
    if (!plugin_.EditorRect(rect) || rect.right <= rect.left || rect.bottom <= rect.top) {
        problem_ = "the plug-in has no editor";
        return false;
    }
    const unsigned width = static_cast<unsigned>(rect.right - rect.left);
    const unsigned height = static_cast<unsigned>(rect.bottom - rect.top);
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
        const char* name = std::getenv("DISPLAY");
        problem_ = std::string("cannot open the X display") + (name && *name ? " '" + std::string(name) + "'" : " (DISPLAY is not set)");
        return false;
    }
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display_, screen);
    // StructureNotifyMask delivers the DestroyNotify that Run watches for.
    attributes.event_mask = StructureNotifyMask;
    window_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, width, height, 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);

    XStoreName(display_, window_, kTitle);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kTitle), static_cast<int>(std::strlen(kTitle)));
    XClassHint classHint{const_cast<char*>("tarnwell-play"), const_cast<char*>("Tarnwell")};
    XSetClassHint(display_, window_, &classHint);
    // The panel has one size.
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    // Equal minimum and maximum sizes keep the window manager from resizing the window.
    hints->min_width = hints->max_width = static_cast<int>(width);
    hints->min_height = hints->max_height = static_cast<int>(height);
    XSetWMNormalHints(display_, window_, hints);
    XFree(hints);
    // The window manager's close button asks instead of killing the connection.
    Atom deleteAtom = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window_, &deleteAtom, 1);
    deleteAtom_ = deleteAtom;

    XMapWindow(display_, window_);
    // XSync makes the server create and map the window before its id is handed to the editor as a
    // parent.
    XSync(display_, False);
    editorOpen_ = plugin_.OpenEditor(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window_)));
    if (!editorOpen_) {
        problem_ = "the plug-in would not open its editor";
        // Close removes the window and display again, so a failed Open leaves no connection
        // behind.
        Close();
        return false;
    }
    return true;
}

bool PanelWindow::Run(int milliseconds)
{
    if (!display_) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            // A WM_DELETE_WINDOW client message is the close button. A DestroyNotify for this
            // window means someone else destroyed it, and destroyed_ keeps Close from destroying
            // it a second time.
            if (event.type == ClientMessage && static_cast<unsigned long>(event.xclient.data.l[0]) == deleteAtom_)
                closedByUser_ = true;
            else if (event.type == DestroyNotify && event.xdestroywindow.window == window_) closedByUser_ = destroyed_ = true;
        }
        if (closedByUser_) return false;
        // The editor is idled at least once per call, even when milliseconds is 0.
        plugin_.IdleEditor();
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return true;
        // Waits for X input at most 20 ms and never past the end; with 7 ms left it polls for 7
        // ms.
        const auto wait = std::min(kIdleInterval, std::chrono::duration_cast<std::chrono::milliseconds>(end - now));
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(wait.count()));
    }
}

void PanelWindow::Close()
{
    if (editorOpen_) plugin_.CloseEditor();
    editorOpen_ = false;
    if (!display_) return;
    if (window_ && !destroyed_) XDestroyWindow(display_, window_);
    window_ = 0;
    XCloseDisplay(display_);
    display_ = nullptr;
}

} // namespace play
