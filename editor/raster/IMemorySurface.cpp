/*
 * Manages the heap buffer behind a memory surface. BytesFor sizes the buffer, the constructor
 * allocates zeroed pixels, and Resize reuses, grows or frees the buffer. Capacity records the
 * buffer's byte size, so a later shrink, or a regrowth within that size, needs no allocation.
 */
#include "IMemorySurface.h"

#include <climits>
#include <cstdlib>

namespace {
// Bytes for a width by height image, or 0 when the size holds no pixels or is
// beyond what int pixel offsets can address.
std::size_t BytesFor(std::int64_t width, std::int64_t height, std::int64_t bytesPerPixel)
{
    // Dividing INT_MAX rather than multiplying keeps the test from overflowing. For example, 16384
    // by 16384 at 4 bytes passes, while 32768 by 32768 fails.
    if (width <= 0 || height <= 0 || width > INT_MAX / bytesPerPixel / height) return 0;
    return static_cast<std::size_t>(width * height * bytesPerPixel);
}
} // namespace

IMemorySurface::IMemorySurface(int w, int h)
{
    const std::size_t need = BytesFor(w, h, 4);
    if (need == 0) return;
    pixels = static_cast<std::uint32_t*>(std::calloc(need, 1));
    if (!pixels) return;
    width = w;
    height = h;
    capacity = need;
}

IMemorySurface::~IMemorySurface() { std::free(pixels); }

void IMemorySurface::Release()
{
    std::free(pixels);
    pixels = nullptr;
    capacity = 0;
}

bool IMemorySurface::Resize(int w, int h)
{
    // An unchanged size returns false without touching the buffer.
    if (w == width && h == height) return false;
    width = w;
    height = h;
    const std::size_t need = BytesFor(w, h, 4);
    if (need == 0) {
        Release();
    } else if (!pixels) {
        pixels = static_cast<std::uint32_t*>(std::malloc(need));
        capacity = pixels ? need : 0;
    } else if (capacity < need) {
        // The buffer grows to 5 bytes a pixel. If even that size is out of range, roomy is 0 and
        // the exact-size allocation below is used instead.
        const std::size_t roomy = BytesFor(w, h, 5);
        void* grown = roomy ? std::realloc(pixels, roomy) : nullptr;
        if (grown) {
            pixels = static_cast<std::uint32_t*>(grown);
            capacity = roomy;
        } else {
            Release();
            pixels = static_cast<std::uint32_t*>(std::malloc(need));
            capacity = pixels ? need : 0;
        }
    }
    // A failed allocation leaves the surface 0 by 0, yet Resize still reports a change.
    if (!pixels) {
        width = 0;
        height = 0;
    }
    return true;
}
