// The editor as a Win32 child window of the host's window: opening and closing,
// the window procedure, the redraw timer and painting from the pixel surface.
#include "EditorWindowWin32.h"

#include "EditorInputWin32.h"
#include "IEffectBase.h"

#include <windowsx.h>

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
    int x = 0, y = 0, w = Width(), h = Height();
    if (n.window) {
        // Opened again without a close: come back at the same place and size.
        RECT r{};
        GetWindowRect(n.window, &r);
        HWND oldParent = GetParent(n.window);
        CloseEditorWindow();
        w = r.right - r.left;
        h = r.bottom - r.top;
        // Child positions count from the parent's client area, not its outer edge.
        POINT corner{r.left, r.top};
        if (parent || oldParent) ScreenToClient(parent ? parent : oldParent, &corner);
        x = corner.x;
        y = corner.y;
    }
    if (!n.holdsClass) {
        if (!AcquireEditorWindowClass(n.Module())) return nullptr;
        n.holdsClass = true;
    }
    n.window = CreateWindowExA(0, kEditorWindowClass, kEditorWindowTitle, WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                               nullptr, n.Module(), this);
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

bool IEditorWindow::PresentArea(const IRectangle& area)
{
    HWND window = native->window;
    if (!window) return false;
    PAINTSTRUCT paint;
    HDC target = BeginPaint(window, &paint);
    native->presented = true;
    IPixelSurface* source = Surface();
    BOOL copied = FALSE;
    if (target && source && source->DeviceContext())
        copied = BitBlt(target, area.left, area.top, area.Width(), area.Height(),
                        static_cast<HDC>(source->DeviceContext()), area.left, area.top, SRCCOPY);
    EndPaint(window, &paint);
    return copied != FALSE;
}

void IEditorWindow::ChangeSize(int w, int h)
{
    const int oldWidth = Width(), oldHeight = Height();
    IGraphicsRaster::ChangeSize(w, h);
    ResizeSurface(w, h);
    HWND window = native->window;
    if (!window) return;

    const int dw = w - oldWidth, dh = h - oldHeight;
    // The window, and the host's frames around it as far as they are plain
    // child windows, all grow by the same amount.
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
    if (n.entryBox && n.entryState == EntryFocused) {
        // Typing in the box: the editor neither draws nor takes clicks; a right
        // click gives up the entry.
        if (message == WM_RBUTTONDOWN) {
            n.entryState = EntryCancel;
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    return n.HandleMessage(message, wParam, lParam);
}

LRESULT IEditorWindow::Native::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_PAINT: {
        RECT r{};
        presented = false;
        if (GetUpdateRect(window, &r, FALSE)) editor.RedrawArea(RectangleOf(r));
        // A pass with nothing to draw presents nothing, and a paint can come
        // with no update area at all; the window must be validated either
        // way, or the paint message would come back at once, forever.
        if (!presented) {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
        }
        return 0;
    }
    case WM_CLOSE: editor.CloseEditorWindow(); return 0;
    case WM_KEYDOWN: {
        const int key = TranslateVirtualKey(wParam);
        if (key < 0) return 0;
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(window, &cursor);
        editor.HandleKey(cursor.x, cursor.y, key);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kRedrawTimerId) Tick();
        return 0;
    case WM_MOUSEMOVE: {
        const IMouseKeys keys = MouseKeysOf(wParam);
        if ((keys.left || keys.right) && GetCapture() == window) editor.HandleMouseDrag(x, y, keys);
        return 0;
    }
    case WM_RBUTTONDOWN:
        if (entryBox) {
            entryState = EntryCancel;
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        SetCapture(window);
        editor.HandleMouseDown(x, y, MouseKeysOf(wParam));
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        ReleaseCapture();
        editor.HandleMouseUp(x, y, MouseKeysOf(wParam));
        return 0;
    case WM_LBUTTONDBLCLK: editor.HandleDoubleClick(x, y, MouseKeysOf(wParam)); return 0;
    case WM_MOUSEWHEEL: {
        // The wheel's position is on the screen.
        RECT r{};
        GetWindowRect(window, &r);
        editor.HandleWheel(x - r.left, y - r.top, MouseKeysOf(GET_KEYSTATE_WPARAM(wParam)), WheelSteps(wParam));
        return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

void IEditorWindow::Native::Tick()
{
    if (entryBox && entryState != EntryIdle) {
        // A tick that serves the box does nothing else.
        switch (entryState) {
        case EntryRefresh: {
            char text[IParameter::TextSize] = {};
            FormatCurrentValue(editor.Plugin(), *entryParameter, text, sizeof text);
            SendMessageA(entryBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
            entryState = EntryIdle;
            break;
        }
        case EntryCancel: CloseEntryBox(); break;
        case EntryCommit: CommitEntry(); break;
        default: entryState = EntryIdle; break;
        }
        return;
    }
    IRectangle area;
    if (!editor.CollectDirtyArea(area)) return;
    const RECT r{area.left, area.top, area.right, area.bottom};
    InvalidateRect(window, &r, FALSE);
    UpdateWindow(window); // paint now, within this tick
    if (entryBox) entryState = EntryRefresh;
}

void IEditorWindow::Native::WindowDestroyed()
{
    // The box was a child of the window and is gone with it; so are the timer
    // and the capture.
    if (entryFont) DeleteObject(entryFont);
    entryFont = nullptr;
    entryBox = nullptr;
    entryControl = nullptr;
    entryParameter = nullptr;
    entryPreviousProc = nullptr;
    entryState = EntryIdle;
    window = nullptr;
}

void IEditorWindow::Native::ReleaseWindowClass()
{
    if (!holdsClass) return;
    holdsClass = false;
    ReleaseEditorWindowClass();
}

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
