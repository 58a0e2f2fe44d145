#pragma once
#include "IEditorGraphics.h"
#include "IMemorySurface.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

// The editor layer that touches pixels: it owns the drawing surface the controls
// draw into and the scratch image of BlitRotatedMask, turns image resources into
// cached strips, and composites them with the blend rules of IBlit. The window
// layer above supplies LoadResourceImage and presents finished areas.
class IGraphicsRaster : public IEditorGraphics {
public:
    IGraphicsRaster(IEffectBase* plugin, int width, int height, int frameRate);
    ~IGraphicsRaster() override;

    // A surface of the editor's size and an empty scratch image; replaces any earlier ones.
    void CreateSurface() override;
    // Draws the strip's image from (srcX, srcY) into dest, clipped to the draw
    // area; at another scale than 1 the same part of the image made for it, in
    // device pixels. Every drawing operation takes panel units.
    bool BlitImage(const IBitmapStrip& strip, const IRectangle& dest, int srcX, int srcY,
                   const IBlendSpec* blend) override;
    // The whole image centred on (cx, cy), turned clockwise by angle (radians)
    // about the point yOffsetZeroDeg pixels below its centre.
    bool BlitRotated(const IBitmapStrip& strip, int cx, int cy, double angle, int yOffsetZeroDeg,
                     const IBlendSpec* blend) override;
    // base with mask (added) and top (copied) turned by angle degrees about its
    // centre; the result lands at (x, y), clipped to the draw area. Only where
    // mask or top cover it does base show.
    bool BlitRotatedMask(const IBitmapStrip& base, const IBitmapStrip& mask, const IBitmapStrip& top, int x, int y,
                         double angle, const IBlendSpec* blend) override;
    bool PlotPoint(const IColorARGB& color, float x, float y, const IBlendSpec* blend) override;
    bool SetPixel(const IColorARGB& color, int x, int y) override;
    bool StrokeLine(const IColorARGB& color, float x1, float y1, float x2, float y2, const IBlendSpec* blend,
                    bool antialias) override;
    // Angles in degrees, clockwise from straight up.
    bool StrokeArc(const IColorARGB& color, float cx, float cy, float r, float startAngle, float endAngle,
                   const IBlendSpec* blend, bool antialias) override;
    bool StrokeCircle(const IColorARGB& color, float cx, float cy, float r, const IBlendSpec* blend,
                      bool antialias) override;
    bool FillArea(const IColorARGB& color, const IRectangle& rect, const IBlendSpec* blend) override;
    IColorARGB ReadPixel(int x, int y) override;
    std::uint32_t* SurfacePixels() override;
    IBitmapStrip LoadStrip(int id, const char* name, int frames) override;
    IBitmapStrip ScaledCopy(const IBitmapStrip& strip, int w, int h) override;
    IBitmapStrip CroppedCopy(const IBitmapStrip& strip, const IRectangle& rect) override;
    bool VerticalLine(const IColorARGB& color, int x, int yLow, int yHigh) override;
    bool HorizontalLine(const IColorARGB& color, int y, int xLow, int xHigh) override;
    void KeepImage(const IBitmapStrip& strip) override;
    void DropImage(const IBitmapStrip& strip) override;

    // The resource holding image `id` drawn at twice the size: shown at 200 %,
    // and the source the other scales are made from. Without one, they are
    // made from the image itself.
    void SetDoubleSizeImage(int id, int doubleSizeId, const char* doubleSizeName) override;

    IPixelSurface* Surface() const { return surface.get(); }
    IMemorySurface* Scratch() const { return scratch.get(); }
    // Drawing outside a draw pass (tools, tests) sets the clip of BlitImage itself.
    void SetDrawArea(const IRectangle& area) { drawArea = area; }

protected:
    // For the window layers' ChangeSize and ScaleChanged (a panel size, made
    // device pixels); true when the surface changed size.
    bool ResizeSurface(int w, int h);

    std::unique_ptr<IPixelSurface> surface;
    std::unique_ptr<IMemorySurface> scratch;

private:
    // An image for the current scale: each frame frameHeight device pixels tall.
    struct DeviceStrip {
        IPixelSurface* image = nullptr;
        int frameHeight = 0;
    };
    // Made (or loaded) once per process and scale, found again through the cache;
    // null when it cannot be made.
    DeviceStrip DeviceImage(const IBitmapStrip& strip);
    // Resource `id` from the process's image cache, decoded into it on first
    // use; null when the module does not hold it.
    IPixelSurface* CachedResourceImage(int id, const char* name);

    std::map<const IPixelSurface*, int> imageIds; // resource id of every loaded image
    std::map<int, std::pair<int, std::string>> doubleSizeImages;
    std::map<std::pair<const IPixelSurface*, int>, DeviceStrip> deviceImages; // by image and percent

    // Blits image into the surface at dest, cut to the draw area with the source
    // offset moved by the same amount.
    void BlitClipped(IPixelSurface* image, const IRectangle& dest, int srcX, int srcY, const IBlendSpec* blend);
};
