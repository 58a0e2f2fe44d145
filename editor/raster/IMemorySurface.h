#pragma once
#include "IPixelSurface.h"

#include <cstddef>
#include <cstdint>

// A heap image: decoded resources, copies and the scratch image. Rows follow each
// other without padding. Sizes with no pixels (a zero or negative side, a failed
// allocation) leave the surface 0 by 0.
class IMemorySurface : public IPixelSurface {
public:
    IMemorySurface() = default;
    // Allocates exactly width * height * 4 bytes; contents start zero.
    IMemorySurface(int width, int height);
    ~IMemorySurface() override;
    IMemorySurface(const IMemorySurface&) = delete;
    IMemorySurface& operator=(const IMemorySurface&) = delete;

    std::uint32_t* Pixels() override { return pixels; }
    int Width() const override { return width; }
    int Height() const override { return height; }
    int RowSpan() const override { return width; }
    bool IsFlipped() const override { return false; }
    // Growing past the buffer reallocates a quarter more than needed, so a
    // surface that grows in small steps is not copied every time; shrinking
    // keeps the buffer.
    bool Resize(int width, int height) override;
    void* DeviceContext() override { return nullptr; }

    std::size_t Capacity() const { return capacity; }

private:
    void Release();

    int width = 0;
    int height = 0;
    std::uint32_t* pixels = nullptr;
    std::size_t capacity = 0;
};
