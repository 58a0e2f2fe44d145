#include "EditorInputWin32.h"

namespace win32 {

int TranslateVirtualKey(WPARAM virtualKey)
{
    switch (virtualKey) {
    case VK_SPACE: return 0;
    case VK_UP: return 1;
    case VK_DOWN: return 2;
    case VK_LEFT: return 3;
    case VK_RIGHT: return 4;
    default: break;
    }
    const int code = static_cast<int>(virtualKey);
    if (code >= 0x30 && code <= 0x39) return code - 43;
    if (code >= 0x41 && code <= 0x5A) return code - 50;
    // The lower-case range folds onto the letters as well.
    if (code >= 0x61 && code <= 0x7A) return code - 82;
    return -1;
}

IMouseKeys MouseKeysOf(WPARAM wParam)
{
    IMouseKeys keys;
    keys.left = (wParam & MK_LBUTTON) != 0;
    keys.right = (wParam & MK_RBUTTON) != 0;
    keys.shift = (wParam & MK_SHIFT) != 0;
    keys.control = (wParam & MK_CONTROL) != 0;
    keys.alt = GetKeyState(VK_MENU) < 0;
    return keys;
}

int WheelSteps(WPARAM wParam, int& remainder)
{
    const int delta = static_cast<short>(HIWORD(wParam));
    // A turn back the other way starts afresh rather than first paying off the rest.
    if ((delta > 0 && remainder < 0) || (delta < 0 && remainder > 0)) remainder = 0;
    remainder += delta;
    const int steps = remainder / WHEEL_DELTA; // toward zero: the rest keeps its sign
    remainder -= steps * WHEEL_DELTA;
    return steps;
}

} // namespace win32
