/*
 * Gives the window tests their host side: it loads the plug-in library once, opens editor sessions
 * in child frames of one shared top-level window, pumps the thread's messages and drives the
 * editor with synthetic system input. Every message goes through DispatchOne, which counts paints
 * and times each editor timer tick in two per-window tables; PumpUntil, PumpFor and PumpTicks all
 * loop over Drain and read those tables. Capture reads a window's pixels back, and ReferencePanel
 * draws the same panel headlessly, so Compare can check them pixel by pixel. CreationRecorder
 * installs a thread-local creation hook that records into a shared list, and the remaining
 * functions count the process's GDI objects, windows and committed memory.
 */
#include "WindowTestHost.h"

#include "AmpPanel.h"
#include "IControl.h"
#include "IOffscreenEditor.h"
#include "IPixelSurface.h"

#include <png.h>
#include <psapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace wintest {

vsthost::PluginModule& Library()
{
    // A function-local static, so the library is loaded on the first call and shared by every
    // later test.
    static vsthost::PluginModule library(TARNWELL_MODULE_PATH);
    return library;
}

HMODULE LibraryHandle() { return static_cast<HMODULE>(Library().NativeHandle()); }

Image Image::Crop(const IRectangle& r) const
{
    Image part;
    part.width = r.Width();
    part.height = r.Height();
    // The rectangle's right and bottom edges are exclusive: a crop of {2, 3, 5, 7} copies x 2..4
    // and y 3..6, which gives 3 by 4 pixels.
    part.pixels.reserve(static_cast<std::size_t>(part.width) * part.height);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) part.pixels.push_back(At(x, y));
    return part;
}

Difference Compare(const Image& got, const Image& want)
{
    Difference d;
    if (got.width != want.width || got.height != want.height) {
        // A count of -1 marks a size mismatch; Describe tests for it before printing anything
        // else.
        d.count = -1;
        return d;
    }
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            if (got.At(x, y) == want.At(x, y)) continue;
            // Pixels are scanned row by row, so the recorded pixel is the first unequal one in
            // reading order, while the count goes on through the whole picture.
            if (d.count++ == 0) {
                d.x = x;
                d.y = y;
                d.got = got.At(x, y);
                d.want = want.At(x, y);
            }
        }
    }
    return d;
}

std::string Describe(const Difference& d)
{
    if (d.count < 0) return "sizes differ";
    char text[128];
    // With %06X each colour prints as six hex digits in the 0xRRGGBB layout that Image uses.
    std::snprintf(text, sizeof text, "%d pixels differ, first at (%d, %d): %06X instead of %06X", d.count, d.x, d.y,
                  d.got, d.want);
    return text;
}

Image Capture(HWND window)
{
    Image image;
    RECT client{};
    // On failure the image stays 0 by 0, so a comparison with any real picture reports a size
    // mismatch.
    if (!GetClientRect(window, &client)) return image;
    const int w = client.right, h = client.bottom;
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height makes the DIB top-down, so row 0 of bits is the top row and matches
    // Image::At without a flip.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY);
        // GDI can batch the blit, so it must finish before the bits are read directly.
        GdiFlush();
        image.width = w;
        image.height = h;
        const auto* p = static_cast<const std::uint32_t*>(bits);
        image.pixels.assign(p, p + static_cast<std::size_t>(w) * h);
        // The 32-bit DIB's top byte is not colour; clearing it lets captured pixels equal the
        // masked reference pixels.
        for (auto& px : image.pixels) px &= 0xFFFFFF;
        // The original bitmap is put back so that the DC no longer holds the DIB when DeleteObject
        // frees it.
        SelectObject(memory, previous);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return image;
}

Image ReferencePanel(const Values& values, bool aboutShown, double scale)
{
    IOffscreenEditor editor(nullptr, kEditorWidth, kEditorHeight, 0, LibraryHandle());
    AmpPanel::Build(editor);
    editor.SetSystemScale(scale);
    // No plug-in behind this editor: the values go straight into the controls.
    for (int i = 0; i < editor.ControlCount(); ++i) {
        IControl* control = editor.Control(i);
        // Controls with a negative parameter index are not tied to a parameter and keep their own
        // value.
        if (control->ParamIndex() >= 0) control->SetValueFromPlugin(values[control->ParamIndex()]);
    }
    editor.Control(AmpPanel::AboutIndex)->SetValueFromPlugin(aboutShown ? 1.0 : 0.0);
    editor.CreateSurface();
    // Every control is marked dirty and the whole panel is redrawn, so nothing is left undrawn on
    // the fresh surface.
    editor.MarkAllControlsDirty();
    editor.RedrawArea({0, 0, kEditorWidth, kEditorHeight});
    IPixelSurface* surface = editor.Surface();
    Image image;
    image.width = surface->Width();
    image.height = surface->Height();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels.push_back(surface->Pixels()[y * surface->RowSpan() + x] & 0xFFFFFF);
    return image;
}

std::string ArtefactPath(const std::string& name)
{
    std::string folder = TARNWELL_ARTEFACTS_DIR;
    // Make every level of the folder; existing ones are fine.
    for (std::size_t at = 1; at <= folder.size(); ++at)
        if (at == folder.size() || folder[at] == '/' || folder[at] == '\\')
            CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
    return folder + "/" + name;
}

bool WritePng(const std::string& path, const Image& image)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
    // libpng reports errors by longjmp back to this point, which frees its structures and closes
    // the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // Each channel gets 8 bits and rows are written in order with no interlacing, so one reused
    // row buffer of width × 3 bytes is enough.
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.At(x, y);
            // 0x00RRGGBB splits into bytes R, G and B in the PNG's channel order; for 0x336699 the
            // bytes are 0x33, 0x66 and 0x99.
            row[3 * x] = static_cast<png_byte>(p >> 16);
            row[3 * x + 1] = static_cast<png_byte>(p >> 8);
            row[3 * x + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing can fail while flushing, so its result decides success.
    return std::fclose(file) == 0;
}

namespace {

std::map<HWND, TickStats>& TickTable()
{
    // Keyed by window; operator[] elsewhere adds a zeroed entry for a window not yet seen.
    static std::map<HWND, TickStats> table;
    return table;
}

bool IsEditorTick(const MSG& msg)
{
    // Only timer id 2 delivered to a window of the editor's class counts as a tick; other timers
    // and windows are dispatched untimed.
    if (msg.message != WM_TIMER || msg.wParam != 2 || !msg.hwnd) return false;
    char name[64] = {};
    GetClassNameA(msg.hwnd, name, sizeof name);
    return std::string(name) == "TarnwellWndClass";
}

double Now()
{
    // The counter frequency does not change while the system runs, so it is read only once; Now
    // returns milliseconds.
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / frequency;
}

std::map<std::pair<HWND, UINT>, int>& PaintTable()
{
    static std::map<std::pair<HWND, UINT>, int> table;
    return table;
}

void DispatchOne(MSG& msg)
{
    // The key includes the message, but only WM_PAINT is ever counted, and PaintsSeen reads that
    // same key.
    if (msg.message == WM_PAINT) ++PaintTable()[{msg.hwnd, msg.message}];
    TranslateMessage(&msg);
    if (!IsEditorTick(msg)) {
        DispatchMessageA(&msg);
        return;
    }
    const HWND window = msg.hwnd;
    const double start = Now();
    DispatchMessageA(&msg);
    // Only the editor's own tick handler is timed, not time spent waiting in the queue.
    const double spent = Now() - start;
    TickStats& s = TickTable()[window];
    ++s.count;
    s.totalMs += spent;
    if (spent > s.maxMs) s.maxMs = spent;
}

} // namespace

void Drain()
{
    // Bounded, so a window whose paint never ends cannot hold the tests.
    MSG msg;
    for (int n = 0; n < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) DispatchOne(msg);
}

int PaintsSeen(HWND window) { return PaintTable()[{window, WM_PAINT}]; }

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const double end = Now() + timeoutMs;
    for (;;) {
        Drain();
        if (done()) return true;
        const double left = end - Now();
        if (left <= 0) return false;
        // Sleeps until input arrives, or for at most about 11 ms: with 3.7 ms left it waits 3 + 1
        // = 4 ms, and the + 1 keeps the wait above zero.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min(left, 10.0)) + 1, QS_ALLINPUT);
    }
}

void PumpFor(int milliseconds)
{
    const double end = Now() + milliseconds;
    // The extra second means the clock check, not the timeout, ends the loop.
    PumpUntil([&] { return Now() >= end; }, milliseconds + 1000);
}

bool PumpTicks(HWND window, int ticks, int timeoutMs)
{
    // The target is relative to the current count: with 5 ticks seen and 2 asked, the pump runs
    // until the count reaches 7.
    const int target = TickTable()[window].count + ticks;
    return PumpUntil([&] { return TickTable()[window].count >= target; }, timeoutMs);
}

TickStats Ticks(HWND window) { return TickTable()[window]; }

void ResetTicks(HWND window) { TickTable()[window] = {}; }

namespace input {

void Send(INPUT in) { SendInput(1, &in, sizeof in); }

void MoveTo(POINT screen)
{
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Absolute positions run 0..65535 across the screen; round up so the
    // pixel is hit exactly.
    in.mi.dx = static_cast<LONG>((screen.x * 65536 + w - 1) / w);
    in.mi.dy = static_cast<LONG>((screen.y * 65536 + h - 1) / h);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    Send(in);
}

void Button(bool right, bool down)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = right ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                          : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
    Send(in);
}

void Click(POINT screen, bool right)
{
    MoveTo(screen);
    Button(right, true);
    Button(right, false);
}

void DoubleClick(POINT screen)
{
    MoveTo(screen);
    for (int i = 0; i < 2; ++i) {
        Button(false, true);
        Button(false, false);
    }
}

void ReleaseButtons()
{
    // A right button let go over a text box would open the box's own menu.
    if (GetAsyncKeyState(VK_LBUTTON) < 0) {
        // This point lies inside the 1100 × 760 main window, right of a frame at x 10 that is 1060
        // wide, so the release lands on the host's background.
        MoveTo({1080, 740});
        Button(false, false);
    }
    // Handles the button-up and any messages it causes before the next test starts.
    Drain();
}

void Wheel(POINT screen, int delta)
{
    MoveTo(screen);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_WHEEL;
    // A negative delta, such as -120 for one notch toward the user, is stored as its
    // two's-complement DWORD.
    in.mi.mouseData = static_cast<DWORD>(delta);
    Send(in);
}

void Key(WORD virtualKey, bool down)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = virtualKey;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    // The navigation keys beside the letters are extended keys.
    switch (virtualKey) {
    case VK_HOME: case VK_END: case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_DELETE:
    case VK_INSERT: case VK_PRIOR: case VK_NEXT: in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY; break;
    default: break;
    }
    Send(in);
}

void Tap(WORD virtualKey)
{
    Key(virtualKey, true);
    Key(virtualKey, false);
}

void Type(const char* text)
{
    for (; *text; ++text) {
        const SHORT scan = VkKeyScanA(*text);
        // The high byte of VkKeyScanA holds the shift state, and bit 0 means Shift; for 'A' Shift
        // is held around the tap of key 'A'.
        const bool shift = (scan >> 8) & 1;
        if (shift) Key(VK_SHIFT, true);
        Tap(static_cast<WORD>(scan & 0xFF));
        if (shift) Key(VK_SHIFT, false);
    }
}

void ClickInto(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

void ReplaceText(const char* text)
{
    Tap(VK_END);
    // End and then twelve Backspaces clear at most the twelve characters before the end of the
    // line.
    for (int i = 0; i < 12; ++i) Tap(VK_BACK);
    Type(text);
}

} // namespace input

namespace {
// Shared by the hook and every recorder; a new recorder clears it, so it holds only creations made
// since then.
std::vector<CreatedWindow> created;

LRESULT CALLBACK RecordCreation(int code, WPARAM wParam, LPARAM lParam)
{
    // HCBT_CREATEWND arrives before the window procedure sees the window, so the recorded style,
    // position and size are the ones requested.
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTA* cs = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        char name[64] = {};
        GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name);
        // For a child window hMenu carries its control id.
        created.push_back({name, static_cast<DWORD>(cs->style), cs->x, cs->y, cs->cx, cs->cy, cs->hwndParent,
                           reinterpret_cast<INT_PTR>(cs->hMenu)});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
} // namespace

// A null module with the current thread id installs the hook for this thread only.
CreationRecorder::CreationRecorder() : hook(SetWindowsHookExA(WH_CBT, &RecordCreation, nullptr, GetCurrentThreadId()))
{
    created.clear();
}

CreationRecorder::~CreationRecorder()
{
    if (hook) UnhookWindowsHookEx(hook);
}

const CreatedWindow* CreationRecorder::Last(const char* className) const
{
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        if (lstrcmpiA(it->className.c_str(), className) == 0) return &*it;
    return nullptr;
}

int LiveGdiObjects()
{
    if (const DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return static_cast<int>(n);
    // Wine counts nothing there; its handle table answers a bare index for any
    // live object, so walk the table.
    int count = 0;
    for (UINT_PTR index = 1; index < 0x10000; ++index)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index))) ++count;
    return count;
}

namespace {
BOOL CALLBACK CountWindow(HWND hwnd, LPARAM counter)
{
    ++*reinterpret_cast<int*>(counter);
    // Each window counts once, and then its children are enumerated through this same callback;
    // returning TRUE continues the enumeration.
    EnumChildWindows(hwnd, &CountWindow, counter);
    return TRUE;
}
} // namespace

int LiveWindows()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), &CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

std::size_t CommittedBytes()
{
    // The commit charge: private memory on Windows, and what Wine fills in.
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    // Reports 0 when the query fails.
    return K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PagefileUsage : 0;
}

bool EditorClassRegistered()
{
    WNDCLASSA wc{};
    // The editor's class is looked up in the plug-in library's module, where the editor registers
    // it.
    return GetClassInfoA(LibraryHandle(), "TarnwellWndClass", &wc) != 0;
}

namespace {
LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Frames and the main window do nothing of their own; every message goes to default handling.
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
} // namespace

HWND HostMainWindow()
{
    // One top-level window for the whole run, like a host's main window; the
    // frames editors open in are its children. (Under Wine without a window
    // manager, destroying a top-level window stalls for seconds.)
    static HWND main = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &FrameProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
        wc.lpszClassName = "TarnwellTestFrame";
        // Runs once with the static, and the frames reuse this class.
        RegisterClassA(&wc);
        HWND hwnd = CreateWindowExA(0, "TarnwellTestFrame", "Tarnwell test host", WS_POPUP | WS_VISIBLE, 0, 0, 1100,
                                    760, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        SetForegroundWindow(hwnd);
        // Lets the new window show and activate before the first frame is placed in it.
        Drain();
        return hwnd;
    }();
    return main;
}

Frame::Frame(int x, int y, int w, int h)
{
    HWND main = HostMainWindow();
    if (!main) return;
    POINT at{x, y};
    // Child positions are relative to the main window's client area, so the screen position is
    // converted first.
    ScreenToClient(main, &at);
    hwnd = CreateWindowExA(0, "TarnwellTestFrame", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, at.x, at.y, w, h,
                           main, nullptr, GetModuleHandleA(nullptr), nullptr);
    Drain();
}

Frame::~Frame() { Destroy(); }

void Frame::Destroy()
{
    // The IsWindow check keeps a second Destroy, or one after the window is already gone, from
    // acting on a stale handle; the null then makes the destructor do nothing.
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
    hwnd = nullptr;
}

EditorSession::EditorSession(int screenX, int screenY, int frameWidth, int frameHeight)
    : frame(screenX, screenY, frameWidth, frameHeight), x(screenX), y(screenY)
{
    // If the library failed to load or no instance could be made, the session stays without an
    // effect; tests check instance.Effect() before going on.
    if (!Library().Loaded() || !instance.Create(Library().Entry(), &host)) return;
    instance.Open();
    instance.SetSampleRate(44100.0f);
    instance.SetBlockSize(512);
    // Set-up runs in the order open, sample rate, block size and resume before any block is
    // processed.
    instance.Resume();
}

EditorSession::~EditorSession()
{
    instance.Close();
    // Handles the messages that closing the instance leaves queued, such as window destruction.
    Drain();
}

bool EditorSession::Open()
{
    const bool opened = instance.OpenEditor(frame.Handle());
    // The focus is set even when opening fails, and the open result is returned as it was.
    Activate();
    return opened;
}

void EditorSession::Close() { instance.CloseEditor(); }

HWND EditorSession::Editor() const
{
    // Finds the first child of the frame that has the editor's class.
    return frame.Handle() ? FindWindowExA(frame.Handle(), nullptr, "TarnwellWndClass", nullptr) : nullptr;
}

POINT EditorSession::Screen(int ex, int ey) const
{
    POINT p{ex, ey};
    // With no editor window the point is returned unchanged.
    if (HWND editor = Editor()) ClientToScreen(editor, &p);
    return p;
}

Values EditorSession::Current() const
{
    Values v{};
    for (int i = 0; i < kParameters; ++i) v[i] = instance.GetParameter(i);
    return v;
}

void EditorSession::Activate() const
{
    SetForegroundWindow(HostMainWindow());
    SetFocus(frame.Handle());
}

std::vector<float> EditorSession::ProcessBlock(int frames)
{
    std::vector<float> in(frames), out0(frames), out1(frames);
    // A low E string, the same block every time.
    for (int i = 0; i < frames; ++i)
        in[i] = static_cast<float>(0.4 * std::sin(2 * 3.141592653589793 * 82.41 * i / 44100.0));
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    instance.ProcessReplacing(inputs, outputs, frames);
    return out0;
}

std::vector<EditCall> EditCalls(const vsthost::Host& host)
{
    std::vector<EditCall> calls;
    for (const vsthost::HostCall& c : host.Traffic().Snapshot())
        if (c.opcode == audioMasterAutomate || c.opcode == audioMasterBeginEdit || c.opcode == audioMasterEndEdit)
            calls.push_back({c.opcode, c.index, c.opcode == audioMasterAutomate ? c.opt : 0.0f});
    return calls;
}

std::vector<std::string> EditReports(const vsthost::Host& host)
{
    std::vector<std::string> reports;
    for (const EditCall& c : EditCalls(host)) {
        char text[64];
        if (c.opcode == audioMasterAutomate)
            std::snprintf(text, sizeof text, "automate %d %.3f", c.index, static_cast<double>(c.value));
        else std::snprintf(text, sizeof text, "%s %d", c.opcode == audioMasterBeginEdit ? "begin" : "end", c.index);
        reports.emplace_back(text);
    }
    return reports;
}

namespace {
std::string Text(const EditCall& c)
{
    char item[64];
    // %g prints the shortest form, such as automate(1, 0.25), which differs from the fixed three
    // decimals EditReports uses.
    if (c.opcode == audioMasterAutomate) std::snprintf(item, sizeof item, "automate(%d, %g)", c.index, c.value);
    else std::snprintf(item, sizeof item, "%s(%d)", c.opcode == audioMasterBeginEdit ? "begin" : "end", c.index);
    return item;
}
} // namespace

std::string Describe(const std::vector<EditCall>& calls)
{
    std::string text;
    // Each call is followed by a space, trailing space included.
    for (const EditCall& c : calls) text += Text(c) + " ";
    return text;
}

// googletest calls a PrintTo overload found by lookup to show EditCall values in failure messages.
void PrintTo(const EditCall& call, std::ostream* out) { *out << Text(call); }

} // namespace wintest
