#pragma once
// Translation of Win32 input to the editor's own terms.
#include "IEditorTypes.h"

#include <windows.h>

namespace win32 {

// The editor's key code for a virtual-key code: space 0, up 1, down 2, left 3,
// right 4, digits 5 to 14, letters 15 to 40; -1 for any other key.
int TranslateVirtualKey(WPARAM virtualKey);

// Buttons and modifiers of a mouse message's wParam; alt from the keyboard state.
IMouseKeys MouseKeysOf(WPARAM wParam);

// Whole notches of a wheel message. Deltas below a notch (smooth scrolling) add
// up in `remainder` until they make one; the rest stays for the next message.
int WheelSteps(WPARAM wParam, int& remainder);

} // namespace win32
