#pragma once
// The scale Windows asks of the editor's window.
#include <windows.h>

namespace win32 {

// The DPI of `window` over 96, as the nearest editor scale step: the window's
// own DPI where user32 has per-window DPI (Windows 10 1607 on), else, and for a
// null or destroyed window, the screen's. A process the system does not count
// as DPI-aware is told 96, and the system stretches its windows instead.
double WindowScale(HWND window);

} // namespace win32
