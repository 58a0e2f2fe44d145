#pragma once
#include "IMemorySurface.h"
#include "IPixelSurface.h"

// A copy of a strip of `frames` frames with every frame resized on its own to
// frameWidth by frameHeight (so no frame bleeds into the next); null when the
// sizes are unusable or memory runs out.
//
// Shrinking averages over all the source pixels a result pixel covers, so fine
// detail becomes its mean rather than moire; enlarging interpolates smoothly.
// Colours are weighted by alpha, so transparent pixels' colours never show at an
// edge, and result pixels that come out fully transparent are 0. Beyond a
// frame's edges its edge pixels repeat. Unusable: a source without pixels, its
// height no multiple of frames, a side below 1 or above the decoders' limit.
IMemorySurface* ResampleStrip(IPixelSurface& source, int frames, int frameWidth, int frameHeight);
