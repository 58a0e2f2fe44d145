#pragma once
// The scale the X desktop asks of the programs on a display.
#include <X11/Xlib.h>

namespace x11 {

// Xft.dpi of the display's resource database over 96, else the GDK_SCALE
// variable (a whole number from 1 up), else 1.0; as the nearest editor scale
// step. A value that is no usable number counts as not set. The resources are
// those the server held when the display was opened.
double SystemScale(Display* display);

} // namespace x11
