// How X input becomes the editor's: key codes and mouse button state.
#include "EditorNativeX11.h"

#include <X11/keysym.h>

namespace x11 {

int KeyCodeForSymbol(KeySym symbol)
{
    switch (symbol) {
    case XK_space: return 0;
    case XK_Up: return 1;
    case XK_Down: return 2;
    case XK_Left: return 3;
    case XK_Right: return 4;
    default: break;
    }
    if (symbol >= XK_0 && symbol <= XK_9) return 5 + static_cast<int>(symbol - XK_0);
    if (symbol >= XK_KP_0 && symbol <= XK_KP_9) return 5 + static_cast<int>(symbol - XK_KP_0);
    // Letters whatever the shift state: the key, not the character, counts.
    if (symbol >= XK_a && symbol <= XK_z) return 15 + static_cast<int>(symbol - XK_a);
    if (symbol >= XK_A && symbol <= XK_Z) return 15 + static_cast<int>(symbol - XK_A);
    return -1;
}

IMouseKeys MouseKeysFor(unsigned int state, unsigned int button, bool isPress)
{
    bool left = (state & Button1Mask) != 0;
    bool right = (state & Button3Mask) != 0;
    if (button == Button1) left = isPress;
    if (button == Button3) right = isPress;
    return {left, right, (state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0};
}

} // namespace x11
