#pragma once
#include "IEditorTypes.h"
#include "IPixelSurface.h"

#include <cstdint>

// The colour of source at (u, v), pixel (i, j) covering [i, i + 1) x [j, j + 1),
// mixed from the four nearest pixels. Colours are weighted by their alpha so
// transparent neighbours do not darken an edge. Positions beyond the image take
// the nearest edge pixel when clampEdges is set, and count as transparent when not.
std::uint32_t SampleBilinear(IPixelSurface* source, double u, double v, bool clampEdges);

// Draws source rotated by angle (radians, clockwise on screen) into dest with
// bilinear filtering. At angle 0 the image is centred on (centreX, centreY); it
// turns about the point pivotDown pixels below that centre. Only pixels inside
// clip and dest are touched. False when an argument is unusable.
bool RotatedBlit(IPixelSurface* dest, IPixelSurface* source, double centreX, double centreY, double angle,
                 double pivotDown, const IRectangle& clip, float weight, int mode);

// Fills dest, whatever its size, from the whole of source, scaled bilinearly.
void ScaleInto(IPixelSurface* dest, IPixelSurface* source);
