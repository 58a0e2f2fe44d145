/*
 * Builds the drawing surface as an IMemorySurface; a failed allocation gives null, not an
 * exception.
 */
#include "CreateDrawingSurface.h"
#include "IMemorySurface.h"

#include <new>

IPixelSurface* CreateDrawingSurface(int width, int height)
{
    return new (std::nothrow) IMemorySurface(width, height);
}
