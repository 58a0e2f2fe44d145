/*
 * Works out the editor scale for a window from its DPI, falling back to the screen's DPI when the
 * per-window call is missing or returns zero.
 */
#include "DisplayScaleWin32.h"

#include "EditorScale.h"

#include <bit>

namespace {

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);

// Looked up at run time: Windows before 10 has no GetDpiForWindow, and the
// plug-in must still load there.
GetDpiForWindowFunction GetDpiForWindowIfPresent()
{
    // A function-local static, so the lookup runs once, on the first call.
    static const GetDpiForWindowFunction function = [] {
        HMODULE user32 = GetModuleHandleA("user32.dll");
        FARPROC found = user32 ? GetProcAddress(user32, "GetDpiForWindow") : nullptr;
        return found ? std::bit_cast<GetDpiForWindowFunction>(found) : nullptr;
    }();
    return function;
}

UINT ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    if (!screen) return USER_DEFAULT_SCREEN_DPI;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

} // namespace

namespace win32 {

double WindowScale(HWND window)
{
    UINT dpi = 0;
    if (window) {
        if (const GetDpiForWindowFunction getDpiForWindow = GetDpiForWindowIfPresent()) dpi = getDpiForWindow(window);
    }
    if (dpi == 0) dpi = ScreenDpi();
    // Example: 144 DPI over 96 is 1.5 before NearestScaleStep.
    return NearestScaleStep(static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI);
}

} // namespace win32
