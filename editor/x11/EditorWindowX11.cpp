// The editor as an X11 child window of the host's window. The editor keeps its
// own display connection, opened with the window and closed with it, and does
// all its X work on the thread that calls the dispatcher: opening, closing and
// the idle calls, which drain the event queue and redraw at the frame rate.
#include "EditorNativeX11.h"

#include "DisplayScaleX11.h"
#include "EditorScale.h"
#include "UserScaleSetting.h"
#include "IControl.h"
#include "ImageResources.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

Window WindowFromHandle(void* handle) { return static_cast<Window>(reinterpret_cast<std::uintptr_t>(handle)); }
void* HandleFromWindow(Window window) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }

// The surface's pixels are 0x00RRGGBB in the low bytes of 32-bit words: they go
// to the screen unchanged through a TrueColor visual with exactly these masks and
// 32 bits per pixel. Other visuals are refused rather than converted.
bool IsDirectRgb(const Visual* visual)
{
    return visual && visual->c_class == TrueColor && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
           visual->blue_mask == 0xFF;
}

bool StoresDepthIn32Bits(Display* display, int depth)
{
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool found = false;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth) found = formats[i].bits_per_pixel == 32;
    if (formats) XFree(formats);
    return found;
}

// The parent's visual when it is 24-bit RGB, else the screen's 24-bit RGB visual
// with a colormap of its own. A 32-bit parent visual is not taken: its fourth
// byte would be read as opacity, and the surface's alpha bytes are not meant to
// be shown.
bool ChooseVisual(IEditorWindow::Native& n, const XWindowAttributes& parent)
{
    if (parent.depth == 24 && IsDirectRgb(parent.visual) && StoresDepthIn32Bits(n.display, 24)) {
        n.visual = parent.visual;
        n.depth = 24;
        return true;
    }
    XVisualInfo info{};
    if (!XMatchVisualInfo(n.display, XScreenNumberOfScreen(parent.screen), 24, TrueColor, &info)) return false;
    if (!IsDirectRgb(info.visual) || !StoresDepthIn32Bits(n.display, 24)) return false;
    n.visual = info.visual;
    n.depth = 24;
    n.colormap = XCreateColormap(n.display, parent.root, info.visual, AllocNone);
    return true;
}

bool CreateChildWindow(IEditorWindow::Native& n, Window parent, int x, int y, int w, int h)
{
    XWindowAttributes parentAttributes{};
    if (!XGetWindowAttributes(n.display, parent, &parentAttributes)) return false;
    if (!ChooseVisual(n, parentAttributes)) return false;

    XSetWindowAttributes attributes{};
    // No background: the window is painted only from the surface, never cleared first.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.event_mask =
        ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | KeyPressMask | StructureNotifyMask;
    unsigned long mask = CWBackPixmap | CWBorderPixel | CWEventMask;
    if (n.colormap) {
        attributes.colormap = n.colormap;
        mask |= CWColormap;
    }
    n.window = XCreateWindow(n.display, parent, x, y, static_cast<unsigned>(std::max(w, 1)),
                             static_cast<unsigned>(std::max(h, 1)), 0, n.depth, InputOutput, n.visual, mask,
                             &attributes);
    if (!n.window) return false;
    n.parent = parent;
    XStoreName(n.display, n.window, "Tarnwell");
    n.gc = XCreateGC(n.display, n.window, 0, nullptr);
    XSetGraphicsExposures(n.display, n.gc, False);
    XMapWindow(n.display, n.window);
    // Errors come back asynchronously: wait for them before calling the window good.
    XSync(n.display, False);
    return x11::ErrorCount(n.display) == 0;
}

void ForgetImage(IEditorWindow::Native& n)
{
    if (!n.image) return;
    n.image->data = nullptr; // the surface owns the pixels
    XDestroyImage(n.image);
    n.image = nullptr;
    n.imagePixels = nullptr;
}

// The XImage over the surface's memory, remade when the surface changed.
bool SyncImage(IEditorWindow::Native& n, IPixelSurface& surface)
{
    const std::uint32_t* pixels = surface.Pixels();
    if (!pixels || surface.IsFlipped() || surface.Width() <= 0 || surface.Height() <= 0) return false;
    if (n.image && n.imagePixels == pixels && n.imageSpan == surface.RowSpan() &&
        n.imageHeight == surface.Height() && n.image->width == surface.Width())
        return true;
    ForgetImage(n);
    n.image = XCreateImage(n.display, n.visual, static_cast<unsigned>(n.depth), ZPixmap, 0,
                           reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels)),
                           static_cast<unsigned>(surface.Width()), static_cast<unsigned>(surface.Height()), 32,
                           surface.RowSpan() * 4);
    if (!n.image) return false;
    // The words are in this machine's order; Xlib swaps them for a server of the other.
    n.image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    n.imagePixels = pixels;
    n.imageSpan = surface.RowSpan();
    n.imageHeight = surface.Height();
    return true;
}

// A window the window manager looks after carries WM_STATE.
bool IsManagedTopLevel(Display* display, Window window)
{
    const Atom state = XInternAtom(display, "WM_STATE", True);
    if (state == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(display, window, state, 0, 0, False, AnyPropertyType, &type, &format, &items, &remaining,
                           &data);
    if (data) XFree(data);
    return status == Success && type != None;
}

IRectangle ClipTo(const IRectangle& area, int w, int h)
{
    IRectangle r{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, w), std::min(area.bottom, h)};
    if (r.right <= r.left || r.bottom <= r.top) return {};
    return r;
}

// Panel coordinates of a pointer event on the editor window or on the value-entry field.
void EditorPosition(const IEditorWindow& editor, const IEditorWindow::Native& n, Window window, int x, int y,
                    int& outX, int& outY)
{
    if (n.entry.window && window == n.entry.window) {
        x += n.entry.area.left;
        y += n.entry.area.top;
    }
    outX = PanelCoordinate(x, editor.Scale());
    outY = PanelCoordinate(y, editor.Scale());
}

// The window, and the host's windows that hold it up to the top-level one,
// grow by the same amount (device pixels).
void ResizeWindowChain(IEditorWindow::Native& n, int dw, int dh)
{
    Window current = n.window;
    for (int level = 0; level < 3 && current; ++level) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(n.display, current, &a)) break;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        const bool known = XQueryTree(n.display, current, &root, &parent, &children, &count);
        if (children) XFree(children);
        // A top-level window is the desktop's to size.
        if (level > 0 && (!known || parent == root || IsManagedTopLevel(n.display, current))) break;
        XResizeWindow(n.display, current, static_cast<unsigned>(std::max(a.width + dw, 1)),
                      static_cast<unsigned>(std::max(a.height + dh, 1)));
        current = known ? parent : 0;
    }
}

bool IsDoubleClick(const IEditorWindow::Native& n, Time time, int x, int y)
{
    if (n.lastLeftWasDouble) return false;
    // Server time is 32 bits wide and wraps.
    const auto elapsed = static_cast<std::uint32_t>(time - n.lastLeftPress);
    return elapsed <= x11::DoubleClickTime && std::abs(x - n.lastLeftX) <= x11::DoubleClickDistance &&
           std::abs(y - n.lastLeftY) <= x11::DoubleClickDistance;
}

void ButtonPressed(IEditorWindow& editor, IEditorWindow::Native& n, const XButtonEvent& e)
{
    if (n.menu.window) {
        // The menu takes the click: a pick on it, anything else closes it.
        const int slot = e.button == Button1 ? 0 : e.button == Button3 ? 1 : -1;
        if (slot >= 0) n.swallowed[slot] = true;
        if (e.window == n.menu.window && e.button == Button1) x11::ClickScaleMenu(editor, n, e.x, e.y);
        else x11::CloseScaleMenu(n);
        return;
    }
    int x = 0, y = 0;
    EditorPosition(editor, n, e.window, e.x, e.y, x, y);
    const bool entryOpen = n.entry.window != 0;
    const bool inEntry = entryOpen && e.window == n.entry.window;
    const bool typing = entryOpen && editor.ValueEntryState() == IEntryState::Typing;
    const IMouseKeys keys = x11::MouseKeysFor(e.state, e.button, true);

    if (e.button == Button4 || e.button == Button5) {
        // One notch, one step. Not while the user types into the field.
        if (!typing) editor.HandleWheel(x, y, keys, e.button == Button4 ? 1 : -1);
        return;
    }
    if (e.button != Button1 && e.button != Button3) return;
    const int slot = e.button == Button1 ? 0 : 1;
    n.swallowed[slot] = true;
    if (e.button == Button3) {
        n.lastLeftWasDouble = true;
        if (entryOpen) {
            editor.SetValueEntryState(IEntryState::Cancel);
            return;
        }
    } else if (inEntry) {
        x11::ClickValueEntry(editor, n, e.x, e.y);
        return;
    } else if (typing) {
        // The field keeps the keyboard while the user types; the panel waits.
        return;
    }
    n.swallowed[slot] = false;
    const IMouseButton button = e.button == Button1 ? IMouseButton::Left : IMouseButton::Right;
    if (e.button == Button1) {
        if (editor.CaptureIndex() < 0 && IsDoubleClick(n, e.time, x, y)) {
            // Takes the place of the second press, and holds no capture.
            n.lastLeftWasDouble = true;
            editor.HandleDoubleClick(x, y, keys);
            return;
        }
        n.lastLeftWasDouble = false;
        n.lastLeftPress = e.time;
        n.lastLeftX = x;
        n.lastLeftY = y;
    }
    // X grabs the pointer for this window until the last button is released,
    // so drags and the release arrive here even outside it.
    editor.HandleMouseDown(x, y, keys, button);
}

void ButtonReleased(IEditorWindow& editor, IEditorWindow::Native& n, const XButtonEvent& e)
{
    if (e.button != Button1 && e.button != Button3) return;
    const int slot = e.button == Button1 ? 0 : 1;
    if (n.swallowed[slot]) {
        n.swallowed[slot] = false;
        return;
    }
    int x = 0, y = 0;
    EditorPosition(editor, n, e.window, e.x, e.y, x, y);
    editor.HandleMouseUp(x, y, x11::MouseKeysFor(e.state, e.button, false),
                         e.button == Button1 ? IMouseButton::Left : IMouseButton::Right);
}

void PointerMoved(IEditorWindow& editor, IEditorWindow::Native& n, XMotionEvent e)
{
    // Only the latest of a run of moves matters.
    while (XEventsQueued(n.display, QueuedAlready) > 0) {
        XEvent next;
        XPeekEvent(n.display, &next);
        if (next.type != MotionNotify || next.xmotion.window != e.window) break;
        XNextEvent(n.display, &next);
        e = next.xmotion;
    }
    if (n.entry.window && e.window == n.entry.window && !(e.state & (Button1Mask | Button3Mask))) {
        x11::HoverValueEntry(n, n.entry, e.x, e.y);
        return;
    }
    if (n.menu.window && e.window == n.menu.window) {
        x11::HoverValueEntry(n, n.menu, e.x, e.y);
        return;
    }
    if (editor.CaptureIndex() < 0 || !(e.state & (Button1Mask | Button3Mask))) return;
    int x = 0, y = 0;
    EditorPosition(editor, n, e.window, e.x, e.y, x, y);
    editor.HandleMouseDrag(x, y, x11::MouseKeysFor(e.state, 0, false));
}

void KeyPressed(IEditorWindow& editor, IEditorWindow::Native& n, XKeyEvent& e)
{
    if (n.menu.window) {
        x11::TypeIntoScaleMenu(editor, n, e);
        return;
    }
    if (n.entry.window) {
        x11::TypeIntoValueEntry(editor, n, e);
        return;
    }
    char text[8];
    KeySym looked = NoSymbol;
    XLookupString(&e, text, sizeof text, &looked, nullptr);
    // The key itself first (a shifted digit is still its digit), then what it
    // typed (keypad digits with Num Lock).
    int code = x11::KeyCodeForSymbol(XLookupKeysym(&e, 0));
    if (code < 0) code = x11::KeyCodeForSymbol(looked);
    if (code < 0) return;
    int x = 0, y = 0;
    EditorPosition(editor, n, e.window, e.x, e.y, x, y);
    editor.HandleKey(x, y, code);
}

bool PresentDeviceArea(IEditorWindow::Native& n, IPixelSurface* shown, const IRectangle& area)
{
    if (!n.display || !n.window || !shown || !SyncImage(n, *shown)) return false;
    const IRectangle r = ClipTo(area, shown->Width(), shown->Height());
    if (r.IsEmpty()) return true;
    XPutImage(n.display, n.window, n.gc, n.image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.Width()),
              static_cast<unsigned>(r.Height()));
    return true;
}

void LoadUiFont(IEditorWindow::Native& n, double scale)
{
    n.uiFont = x11::LoadUiFont(n.display, n.ownsUiFont, scale);
    if (n.uiFont) XSetFont(n.display, n.gc, n.uiFont->fid);
}

void ReleaseUiFont(IEditorWindow::Native& n)
{
    if (!n.uiFont) return;
    if (n.ownsUiFont) XFreeFont(n.display, n.uiFont);
    else XFreeFontInfo(nullptr, n.uiFont, 1);
    n.uiFont = nullptr;
}

} // namespace

IEditorWindow::IEditorWindow(IEffectBase* plugin, int w, int h, int rate)
    : IGraphicsRaster(plugin, w, h, rate), native(std::make_unique<Native>())
{}

IEditorWindow::~IEditorWindow()
{
    CloseEditorWindow();
    x11::ReapLaunched(*native);
}

void* IEditorWindow::OpenEditorWindow(void* parentWindow)
{
    Native& n = *native;
    // Opened again without a close: the old window goes first (ending a gesture);
    // the editor sits at the origin of whichever window it is given.
    if (n.display) CloseEditorWindow();
    const Window parent = WindowFromHandle(parentWindow);
    if (!parent) return nullptr;

    n.display = XOpenDisplay(nullptr);
    if (!n.display) return nullptr;
    if (!x11::TrapErrors(n.display)) {
        CloseEditorWindow();
        return nullptr;
    }
    // The size follows the scale of the screen the window is on.
    SetUserScale(ReadChosenScale());
    SetSystemScale(x11::SystemScale(n.display));
    if (!CreateChildWindow(n, parent, 0, 0, EditorWidth(), EditorHeight())) {
        CloseEditorWindow();
        return nullptr;
    }
    n.windowWidth = EditorWidth();
    n.windowHeight = EditorHeight();
    LoadUiFont(n, Scale());
    n.tickPeriod = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / frameRate));
    n.lastTick = Clock::now() - n.tickPeriod; // the first idle call draws
    MarkAllControlsDirty();
    return HandleFromWindow(n.window);
}

void IEditorWindow::CloseEditorWindow()
{
    Native& n = *native;
    if (!n.display) return;
    // A gesture cut short by the window going still ends for the host.
    ReleaseMouse();
    n.swallowed[0] = n.swallowed[1] = false;
    n.lastLeftWasDouble = true;
    CloseValueEntry();
    x11::DestroyValueEntry(n);
    x11::CloseScaleMenu(n);
    x11::ReleaseTextResources(n);
    ForgetImage(n);
    ReleaseUiFont(n);
    if (n.gc) XFreeGC(n.display, n.gc);
    n.gc = nullptr;
    if (n.window) XDestroyWindow(n.display, n.window);
    n.window = 0;
    if (n.colormap) XFreeColormap(n.display, n.colormap);
    n.colormap = 0;
    n.parent = 0;
    n.visual = nullptr;
    n.exposed = {};
    Display* display = n.display;
    n.display = nullptr;
    XCloseDisplay(display);
    x11::ReleaseErrorTrap(display);
}

void* IEditorWindow::NativeWindow() { return native->window ? HandleFromWindow(native->window) : nullptr; }

bool IEditorWindow::PresentArea(const IRectangle& area)
{
    return PresentDeviceArea(*native, Surface(), DeviceCover(area, Scale()));
}

void IEditorWindow::EditorIdle()
{
    Native& n = *native;
    if (!n.display) return;
    x11::ReapLaunched(n);
    // A handler may close the window, and the connection with it.
    while (n.display && XPending(n.display) > 0) {
        XEvent e;
        XNextEvent(n.display, &e);
        switch (e.type) {
        case Expose:
            if (e.xexpose.window == n.window) {
                const IRectangle r{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                   e.xexpose.y + e.xexpose.height};
                n.exposed = n.exposed.Union(r);
            } else if (e.xexpose.window == n.entry.window && e.xexpose.count == 0) {
                x11::DrawValueEntry(n);
            } else if (e.xexpose.window == n.menu.window && e.xexpose.count == 0) {
                x11::DrawList(n, n.menu);
            }
            break;
        case ButtonPress: ButtonPressed(*this, n, e.xbutton); break;
        case ButtonRelease: ButtonReleased(*this, n, e.xbutton); break;
        case MotionNotify: PointerMoved(*this, n, e.xmotion); break;
        case KeyPress: KeyPressed(*this, n, e.xkey); break;
        case MappingNotify:
            if (e.xmapping.request == MappingKeyboard || e.xmapping.request == MappingModifier)
                XRefreshKeyboardMapping(&e.xmapping);
            break;
        case DestroyNotify:
            if (e.xdestroywindow.window == n.window) {
                // The host destroyed its window, and ours with it, before closing
                // the editor: the close forgets both (and ends a gesture).
                n.window = 0;
                n.entry.window = 0;
                n.menu.window = 0;
                CloseEditorWindow();
                return;
            }
            break;
        default: break;
        }
    }

    // Ticks keep to the frame rate on average: a late idle call does not push
    // every later tick back.
    const Clock::time_point now = Clock::now();
    if (now - n.lastTick >= n.tickPeriod) {
        // Ticks missed while the host did not call are skipped, not made up.
        n.lastTick += n.tickPeriod * ((now - n.lastTick) / n.tickPeriod);
        Tick();
    }
    if (n.display && !n.exposed.IsEmpty()) {
        PresentDeviceArea(n, Surface(), n.exposed);
        n.exposed = {};
    }
    if (n.display) XFlush(n.display);
}

void IEditorWindow::ChangeSize(int w, int h)
{
    const int oldWidth = EditorWidth();
    const int oldHeight = EditorHeight();
    IGraphicsRaster::ChangeSize(w, h);
    ResizeSurface(w, h);
    Native& n = *native;
    if (!n.window) return;
    ResizeWindowChain(n, EditorWidth() - oldWidth, EditorHeight() - oldHeight);
    n.exposed = n.exposed.Union({0, 0, std::max(oldWidth, EditorWidth()), std::max(oldHeight, EditorHeight())});
    XFlush(n.display);
}

void IEditorWindow::ScaleChanged()
{
    Native& n = *native;
    const int oldWidth = n.window ? n.windowWidth : EditorWidth();
    const int oldHeight = n.window ? n.windowHeight : EditorHeight();
    ResizeSurface(Width(), Height());
    MarkAllControlsDirty();
    if (!n.window) return;
    x11::CloseScaleMenu(n);
    ReleaseUiFont(n);
    LoadUiFont(n, Scale());
    ResizeWindowChain(n, EditorWidth() - oldWidth, EditorHeight() - oldHeight);
    n.windowWidth = EditorWidth();
    n.windowHeight = EditorHeight();
    n.exposed = {0, 0, EditorWidth(), EditorHeight()};
    XFlush(n.display);
}

void IEditorWindow::RefreshScale()
{
    Native& n = *native;
    SetUserScale(ReadChosenScale());
    if (n.display) {
        SetSystemScale(x11::SystemScale(n.display));
        return;
    }
    // Not open yet: the system's scale from a short connection of our own, once.
    if (n.systemScaleKnown) return;
    if (Display* display = XOpenDisplay(nullptr)) {
        SetSystemScale(x11::SystemScale(display));
        XCloseDisplay(display);
    }
    n.systemScaleKnown = true;
}

void IEditorWindow::OpenScaleMenu(int x, int y) { x11::OpenScaleMenu(*this, *native, x, y); }

IPixelSurface* IEditorWindow::LoadResourceImage(int id, const char* name)
{
    return LoadImageResource(ModuleHandle(), id, name);
}
