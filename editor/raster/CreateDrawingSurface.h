#pragma once
#include "IPixelSurface.h"

// The surface the editor draws into. On Windows a top-down 32-bit DIB section
// selected into a memory device context, so the window layer can copy areas of it
// to the screen; elsewhere a heap image without a device context. A size that
// cannot be allocated gives a 0 by 0 surface without pixels.
IPixelSurface* CreateDrawingSurface(int width, int height);
