#include "CreateDrawingSurface.h"

#include <windows.h>

#include <new>

namespace {

// A top-down 32-bit DIB section selected into a memory device context made
// compatible with the screen. The bitmap is kept when a resize fits into it, so
// RowSpan is the allocated width, not necessarily the current one.
class IDeviceSurface final : public IPixelSurface {
public:
    IDeviceSurface(int w, int h) : context(CreateCompatibleDC(nullptr)) { Resize(w, h); }
    ~IDeviceSurface() override
    {
        ReleaseBitmap();
        if (context) DeleteDC(context);
    }
    IDeviceSurface(const IDeviceSurface&) = delete;
    IDeviceSurface& operator=(const IDeviceSurface&) = delete;

    std::uint32_t* Pixels() override { return pixels; }
    int Width() const override { return width; }
    int Height() const override { return height; }
    int RowSpan() const override { return allocatedWidth; }
    bool IsFlipped() const override { return false; }
    void* DeviceContext() override { return context; }

    bool Resize(int w, int h) override
    {
        if (!context) {
            width = height = 0;
            pixels = nullptr;
            return false;
        }
        if (w == width && h == height) return false;
        width = w;
        height = h;
        if (w > 0 && h > 0 && allocatedWidth >= w && allocatedHeight >= h && pixels) return true;
        allocatedWidth = w;
        allocatedHeight = h;
        ReleaseBitmap();
        // A negative side would ask for a bottom-up bitmap; treat it like zero.
        if (w <= 0 || h <= 0) return false;
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h; // negative: rows top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(context, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap || !bits) {
            if (bitmap) DeleteObject(bitmap);
            bitmap = nullptr;
            width = height = allocatedWidth = allocatedHeight = 0;
            pixels = nullptr;
            return true;
        }
        previous = SelectObject(context, bitmap);
        pixels = static_cast<std::uint32_t*>(bits);
        return true;
    }

private:
    void ReleaseBitmap()
    {
        if (bitmap) {
            SelectObject(context, previous);
            DeleteObject(bitmap);
        }
        bitmap = nullptr;
        previous = nullptr;
        pixels = nullptr;
    }

    HDC context = nullptr;
    int width = 0;
    int height = 0;
    std::uint32_t* pixels = nullptr;
    int allocatedWidth = 0;
    int allocatedHeight = 0;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
};

} // namespace

IPixelSurface* CreateDrawingSurface(int width, int height)
{
    return new (std::nothrow) IDeviceSurface(width, height);
}
