#pragma once
#include <cstdint>

// A 32-bit image: pixels are 0xAARRGGBB stored little-endian (bytes blue, green,
// red, alpha), alpha not premultiplied. Pixel (x, y) of a surface that is not
// flipped is at Pixels() + y * RowSpan() + x.
class IPixelSurface {
public:
    virtual ~IPixelSurface() = default;
    virtual std::uint32_t* Pixels() = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual int RowSpan() const = 0;
    virtual bool IsFlipped() const = 0;
    // True when the size changed.
    virtual bool Resize(int width, int height) = 0;
    // The Win32 memory device context holding the image, or null.
    virtual void* DeviceContext() = 0;
};
