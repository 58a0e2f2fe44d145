#pragma once
#include "IMemorySurface.h"

#include <cstddef>

// Decoders from a block of memory into a new heap image of 0xAARRGGBB pixels;
// null for anything they cannot read. No input, however damaged, makes them
// crash or read outside the block.

// Any PNG: 16-bit samples are cut to 8, palette and grey images become RGB, a
// transparency chunk becomes alpha; images without alpha are opaque.
IMemorySurface* DecodePng(const void* bytes, std::size_t size);

// Three-component JPEGs give opaque RGB, one-component ones opaque grey; rows of
// other component counts stay zero.
IMemorySurface* DecodeJpeg(const void* bytes, std::size_t size);

// Longest side either decoder accepts; larger images are refused before any
// pixel memory is taken.
constexpr int kMaxImageSide = 16384;
