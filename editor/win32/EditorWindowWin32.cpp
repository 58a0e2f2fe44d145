// The editor as a Win32 child window of the host's window: opening and closing,
// the window procedure, the redraw timer and painting from the pixel surface.
#include "EditorNativeWin32.h"

#include "DisplayScaleWin32.h"
#include "EditorInputWin32.h"
#include "EditorScale.h"
#include "UserScaleSetting.h"
#include "IEffectBase.h"

#include <windowsx.h>

#include <iterator>
#include <optional>

using namespace win32;

namespace {

IRectangle RectangleOf(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

IEditorWindow* EditorOf(HWND hwnd) { return reinterpret_cast<IEditorWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }

} // namespace

IEditorWindow::IEditorWindow(IEffectBase* plugin, int width, int height, int frameRate)
    : IGraphicsRaster(plugin, width, height, frameRate), native(std::make_unique<Native>(*this))
{}

IEditorWindow::~IEditorWindow()
{
    CloseEditorWindow();
    native->ReleaseTextFont();
}

HINSTANCE IEditorWindow::Native::Module() const
{
    void* module = editor.moduleHandle ? editor.moduleHandle : IEditorWindow::LibraryModule();
    return static_cast<HINSTANCE>(module);
}

void* IEditorWindow::OpenEditorWindow(void* parentWindow)
{
    Native& n = *native;
    auto* parent = static_cast<HWND>(parentWindow);
    // Opened again without a close: the old window goes first (ending a gesture);
    // the editor sits at the origin of whichever window it is given.
    if (n.window) CloseEditorWindow();
    if (!n.holdsClass) {
        if (!AcquireEditorWindowClass(n.Module())) return nullptr;
        n.holdsClass = true;
    }
    // The size follows the scale of the host's window.
    SetUserScale(ReadChosenScale());
    if (parent) SetSystemScale(WindowScale(parent));
    // The value box is a child: painting the panel must not paint over it.
    n.window = CreateWindowExA(0, kEditorWindowClass, kEditorWindowTitle, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                               0, EditorWidth(), EditorHeight(), parent, nullptr, n.Module(), this);
    if (!n.window) {
        n.ReleaseWindowClass();
        return nullptr;
    }
    MarkAllControlsDirty();
    return n.window;
}

void IEditorWindow::CloseEditorWindow()
{
    Native& n = *native;
    ReleaseMouse();
    if (HWND window = n.window) {
        // WM_NCDESTROY forgets the window and the box inside it.
        DestroyWindow(window);
        if (n.window == window) {
            // Destruction refused (another thread's window): at least never
            // reach this object through the window again.
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            n.WindowDestroyed();
        }
    }
    n.ReleaseWindowClass();
}

void* IEditorWindow::NativeWindow() { return native->window; }

// The timer drives redrawing; the host's idle calls have nothing to add.
void IEditorWindow::EditorIdle() {}

namespace {
bool CopyFromSurface(HDC target, IPixelSurface* source, const IRectangle& area)
{
    if (!target || !source || !source->DeviceContext()) return false;
    return BitBlt(target, area.left, area.top, area.Width(), area.Height(), static_cast<HDC>(source->DeviceContext()),
                  area.left, area.top, SRCCOPY) != FALSE;
}
} // namespace

// Works at any time the window exists: the tick presents outside any paint.
bool IEditorWindow::PresentArea(const IRectangle& area)
{
    HWND window = native->window;
    if (!window) return false;
    HDC target = GetDC(window);
    const bool copied = CopyFromSurface(target, Surface(), DeviceCover(area, Scale()));
    if (target) ReleaseDC(window, target);
    return copied;
}

// A paint is answered from the surface, whatever the value box is doing; what
// changed since the last tick is drawn into it first.
void IEditorWindow::Native::Paint()
{
    IRectangle dirty;
    if (editor.CollectDirtyArea(dirty)) editor.DrawControls(dirty);
    PAINTSTRUCT paint;
    HDC target = BeginPaint(window, &paint);
    CopyFromSurface(target, editor.Surface(), RectangleOf(paint.rcPaint));
    EndPaint(window, &paint);
}

namespace {
// The window, and the host's frames around it as far as they are plain child
// windows, all grow by the same amount (device pixels); what was shown is
// painted again.
void ResizeWindowChain(HWND window, int dw, int dh)
{
    HWND chain[3] = {window, nullptr, nullptr};
    int count = 1;
    auto isPlainChild = [](HWND hwnd) {
        return (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) && !(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_MDICHILD);
    };
    while (count < 3 && isPlainChild(chain[count - 1])) {
        HWND parent = GetParent(chain[count - 1]);
        if (!parent) break;
        chain[count++] = parent;
    }
    RECT old{};
    GetWindowRect(window, &old);
    for (int i = 0; i < count; ++i) {
        RECT r{};
        GetWindowRect(chain[i], &r);
        SetWindowPos(chain[i], nullptr, 0, 0, r.right - r.left + dw, r.bottom - r.top + dh,
                     SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
    }
    const RECT oldArea{0, 0, old.right - old.left, old.bottom - old.top};
    InvalidateRect(window, &oldArea, FALSE);
}
} // namespace

void IEditorWindow::ChangeSize(int w, int h)
{
    const int oldWidth = EditorWidth(), oldHeight = EditorHeight();
    IGraphicsRaster::ChangeSize(w, h);
    ResizeSurface(w, h);
    if (HWND window = native->window) ResizeWindowChain(window, EditorWidth() - oldWidth, EditorHeight() - oldHeight);
}

void IEditorWindow::ScaleChanged()
{
    ResizeSurface(Width(), Height());
    MarkAllControlsDirty();
    HWND window = native->window;
    if (!window) return;
    RECT now{};
    GetClientRect(window, &now);
    ResizeWindowChain(window, EditorWidth() - (now.right - now.left), EditorHeight() - (now.bottom - now.top));
    InvalidateRect(window, nullptr, FALSE);
}

void IEditorWindow::RefreshScale()
{
    SetUserScale(ReadChosenScale());
    SetSystemScale(WindowScale(native->window ? GetParent(native->window) : nullptr));
}

void IEditorWindow::OpenScaleMenu(int x, int y)
{
    HWND window = native->window;
    if (!window) return;
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    std::optional<double> choices[1 + std::size(kScaleChoices)];
    int count = 0;
    choices[count++] = std::nullopt;
    for (double choice : kScaleChoices) choices[count++] = choice;
    for (int i = 0; i < count; ++i) {
        const UINT checked = choices[i] == UserScale() ? MF_CHECKED : MF_UNCHECKED;
        AppendMenuA(menu, MF_STRING | checked, static_cast<UINT_PTR>(i + 1), ScaleChoiceLabel(choices[i]).c_str());
    }
    POINT at{DeviceLength(x, Scale()), DeviceLength(y, Scale())};
    ClientToScreen(window, &at);
    // Modal: the pick comes back as the item's id, 0 when the menu was dismissed.
    const int picked = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x,
                                                       at.y, 0, window, nullptr));
    DestroyMenu(menu);
    if (picked >= 1 && picked <= count && native->window) ChooseScale(choices[picked - 1]);
}

LRESULT CALLBACK IEditorWindow::Native::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        auto* editor = static_cast<IEditorWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(editor));
        const UINT period = static_cast<UINT>(1000.0 / static_cast<double>(editor->FrameRate()));
        SetTimer(hwnd, kRedrawTimerId, period, nullptr);
        return 0;
    }
    IEditorWindow* editor = EditorOf(hwnd);
    // Messages of CreateWindowExA after WM_CREATE arrive before the window is
    // known to the editor.
    if (!editor || editor->native->window != hwnd) return DefWindowProcA(hwnd, message, wParam, lParam);
    Native& n = *editor->native;
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        n.WindowDestroyed();
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    return n.HandleMessage(message, wParam, lParam);
}

LRESULT IEditorWindow::Native::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Mouse positions in panel units.
    const int x = PanelCoordinate(GET_X_LPARAM(lParam), editor.Scale());
    const int y = PanelCoordinate(GET_Y_LPARAM(lParam), editor.Scale());
    const bool typing = entryBox && editor.ValueEntryState() == IEntryState::Typing;
    switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_CLOSE: editor.CloseEditorWindow(); return 0;
    case WM_KEYDOWN: {
        const int key = TranslateVirtualKey(wParam);
        if (key < 0) return 0;
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(window, &cursor);
        editor.HandleKey(PanelCoordinate(cursor.x, editor.Scale()), PanelCoordinate(cursor.y, editor.Scale()), key);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kRedrawTimerId) editor.Tick();
        return 0;
    case WM_MOUSEMOVE: {
        const IMouseKeys keys = MouseKeysOf(wParam);
        if ((keys.left || keys.right) && GetCapture() == window) editor.HandleMouseDrag(x, y, keys);
        return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDOWN: {
        // A right click gives up an open box, focused or not; while the user
        // types into it, the panel takes no clicks.
        if (entryBox && (message == WM_RBUTTONDOWN || typing)) {
            if (message == WM_RBUTTONDOWN) editor.SetValueEntryState(IEntryState::Cancel);
            return 0;
        }
        const IMouseButton button = message == WM_LBUTTONDOWN ? IMouseButton::Left : IMouseButton::Right;
        editor.HandleMouseDown(x, y, MouseKeysOf(wParam), button);
        if (editor.CaptureIndex() >= 0 && GetCapture() != window) SetCapture(window);
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        editor.HandleMouseUp(x, y, MouseKeysOf(wParam),
                             message == WM_LBUTTONUP ? IMouseButton::Left : IMouseButton::Right);
        if (editor.CaptureIndex() < 0 && GetCapture() == window) ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse: whatever it held here ends.
        if (reinterpret_cast<HWND>(lParam) != window) editor.ReleaseMouse();
        return 0;
    case WM_LBUTTONDBLCLK:
        if (!typing) editor.HandleDoubleClick(x, y, MouseKeysOf(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        const int steps = WheelSteps(wParam, wheelRemainder);
        if (steps == 0 || typing) return 0;
        // The wheel's position is on the screen.
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(window, &at);
        editor.HandleWheel(PanelCoordinate(at.x, editor.Scale()), PanelCoordinate(at.y, editor.Scale()),
                           MouseKeysOf(GET_KEYSTATE_WPARAM(wParam)), steps);
        return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

void IEditorWindow::Native::WindowDestroyed()
{
    // The box was a child of the window and is gone with it; so are the timer
    // and the capture, and with the capture the gesture it held.
    entryBox = nullptr;
    editor.CloseValueEntry();
    CloseEntryBox();
    editor.ReleaseMouse();
    wheelRemainder = 0;
    window = nullptr;
}

void IEditorWindow::Native::ReleaseWindowClass()
{
    if (!holdsClass) return;
    holdsClass = false;
    ReleaseEditorWindowClass();
}

namespace win32 {

namespace {
// The class is shared by every editor of the process; a host may open editors
// of different instances from different threads.
SRWLOCK classLock = SRWLOCK_INIT;
int classUsers = 0;
HINSTANCE classModule = nullptr;
} // namespace

bool AcquireEditorWindowClass(HINSTANCE module)
{
    AcquireSRWLockExclusive(&classLock);
    bool ok = true;
    if (classUsers == 0) {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &IEditorWindow::Native::WindowProc;
        wc.hInstance = module;
        wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        wc.lpszClassName = kEditorWindowClass;
        ok = RegisterClassA(&wc) != 0;
        if (ok) classModule = module;
    }
    if (ok) ++classUsers;
    ReleaseSRWLockExclusive(&classLock);
    return ok;
}

void ReleaseEditorWindowClass()
{
    AcquireSRWLockExclusive(&classLock);
    if (classUsers > 0 && --classUsers == 0) {
        UnregisterClassA(kEditorWindowClass, classModule);
        classModule = nullptr;
    }
    ReleaseSRWLockExclusive(&classLock);
}

int EditorWindowClassUsers()
{
    AcquireSRWLockShared(&classLock);
    const int users = classUsers;
    ReleaseSRWLockShared(&classLock);
    return users;
}

} // namespace win32
