/*
 * Draws the editor into one pixel surface at the editor's scale. Geometry mostly arrives in panel
 * units, and most calls convert it with Scale() to device pixels before painting with Blit,
 * IShapePainter or RotatedBlit; with no surface they draw nothing. Images come through
 * IBitmapCache. For scales other than 1, DeviceImage makes and remembers one resampled copy per
 * image and percent, preferring double-size artwork registered with SetDoubleSizeImage. A scratch
 * surface holds the layered result of BlitRotatedMask between its steps.
 */
#include "IGraphicsRaster.h"
#include "CreateDrawingSurface.h"
#include "EditorScale.h"
#include "IBitmapCache.h"
#include "IBlit.h"
#include "ImageResample.h"
#include "RasterShapes.h"
#include "RasterTransforms.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <new>

namespace {
constexpr double kPi = 3.14159265358979323846;

IRectangle SurfaceBounds(IPixelSurface* s) { return {0, 0, s->Width(), s->Height()}; }

// A strip without an image keeps its frame count, with zero size.
IBitmapStrip StripOf(IPixelSurface* image, int frames)
{
    if (!image) return {nullptr, 0, 0, frames};
    return {image, image->Width(), image->Height(), frames};
}
} // namespace

IGraphicsRaster::IGraphicsRaster(IEffectBase* plugin, int width, int height, int frameRate)
    : IEditorGraphics(plugin, width, height, frameRate)
{}

IGraphicsRaster::~IGraphicsRaster() = default;

void IGraphicsRaster::CreateSurface()
{
    surface.reset(CreateDrawingSurface(EditorWidth(), EditorHeight()));
    // The scratch surface starts empty; BlitRotatedMask resizes it to each base image.
    scratch.reset(new (std::nothrow) IMemorySurface());
}

bool IGraphicsRaster::ResizeSurface(int w, int h)
{
    // Panel sizes become device pixels through DeviceLength at the current scale. The result is
    // false with no surface, or when Resize reports no change of size.
    return surface && surface->Resize(DeviceLength(w, Scale()), DeviceLength(h, Scale()));
}

void IGraphicsRaster::SetDoubleSizeImage(int id, int doubleSizeId, const char* doubleSizeName)
{
    // A null name is stored as an empty string.
    doubleSizeImages[id] = {doubleSizeId, doubleSizeName ? doubleSizeName : ""};
}

namespace {
// Cache keys of images made for a scale: beside every resource id.
int ScaledImageKey(int id, int percent) { return (1 << 30) | ((id & 0xFFFFF) << 10) | percent; }
} // namespace

IGraphicsRaster::DeviceStrip IGraphicsRaster::DeviceImage(const IBitmapStrip& strip)
{
    const int frames = std::max(strip.frames, 1);
    // The scale is rounded to whole percent, so 1.25 becomes key 125.
    const int percent = static_cast<int>(std::lround(Scale() * 100.0));
    const auto key = std::make_pair(static_cast<const IPixelSurface*>(strip.image), percent);
    // Each (image, percent) pair is made once per editor; later calls return the remembered strip.
    if (auto found = deviceImages.find(key); found != deviceImages.end()) return found->second;

    const int frameWidth = DeviceLength(strip.width, Scale());
    const int frameHeight = DeviceLength(strip.FrameHeight(), Scale());
    DeviceStrip made{nullptr, frameHeight};
    // The artwork drawn at twice the size, where the panel has it: shown as it
    // is at 200 %, and the source of every other scale (the nearest larger set).
    IPixelSurface* doubleSize = nullptr;
    int id = -1;
    // Only images loaded through LoadStrip have an id; other images keep -1 and are not stored
    // under a scale key.
    if (auto origin = imageIds.find(strip.image); origin != imageIds.end()) id = origin->second;
    if (auto twice = doubleSizeImages.find(id); twice != doubleSizeImages.end()) {
        doubleSize = CachedResourceImage(twice->second.first, twice->second.second.c_str());
        // Artwork of another shape than twice the image is not that image's.
        if (doubleSize && (doubleSize->Width() != 2 * strip.width || doubleSize->Height() != 2 * strip.height))
            doubleSize = nullptr;
    }
    // At 200 % the double-size artwork already has the device size and is used as it is.
    if (doubleSize && percent == 200) {
        made.image = doubleSize;
    } else if (id >= 0 && (made.image = IBitmapCache::Find(ScaledImageKey(id, percent)))) {
        // Made by another editor of the process already.
    } else {
        // Otherwise the strip is resampled frame by frame to frameWidth by frameHeight, from the
        // double-size artwork when there is one.
        IPixelSurface* source = doubleSize ? doubleSize : strip.image;
        IMemorySurface* resized = ResampleStrip(*source, frames, frameWidth, frameHeight);
        // Images without an id go in under key -1. When Insert fails, the copy is deleted here and
        // made.image stays null, so nothing is remembered and the next call tries again.
        if (resized && IBitmapCache::Insert(id >= 0 ? ScaledImageKey(id, percent) : -1, resized)) {
            made.image = resized;
        } else {
            delete resized;
        }
    }
    if (made.image) deviceImages[key] = made;
    return made;
}

void IGraphicsRaster::BlitClipped(IPixelSurface* image, const IRectangle& dest, int srcX, int srcY,
                                  const IBlendSpec* blend)
{
    // The destination is clipped to the draw area in device pixels, and the source offset moves by
    // as much as the left and top edges were cut.
    const IRectangle r = dest.Intersection(DeviceCover(drawArea, Scale()));
    const IBlitSetting blit = BlitSettingFor(blend);
    // 64-bit: a far-off destination must not wrap the source offset into range.
    const std::int64_t sx = std::int64_t{srcX} + r.left - dest.left;
    const std::int64_t sy = std::int64_t{srcY} + r.top - dest.top;
    // An offset that does not fit an int draws nothing.
    if (sx < INT32_MIN || sx > INT32_MAX || sy < INT32_MIN || sy > INT32_MAX) return;
    Blit(surface.get(), image, r.left, r.top, static_cast<int>(sx), static_cast<int>(sy), r.Width(), r.Height(),
         blit.weight, blit.mode);
}

bool IGraphicsRaster::BlitImage(const IBitmapStrip& strip, const IRectangle& dest, int srcX, int srcY,
                                const IBlendSpec* blend)
{
    // At scale 1, or with no image (Blit then draws nothing), the strip is drawn as it is, with no
    // device copy.
    if (Scale() == 1.0 || !strip.image) {
        BlitClipped(strip.image, dest, srcX, srcY, blend);
        return true;
    }
    // The same frame of the image made for the scale, into the control's device area.
    const DeviceStrip device = DeviceImage(strip);
    if (!device.image) return false;
    const int frameHeight = strip.FrameHeight();
    // srcY is split into a frame and the offset within it, because device frames are frameHeight
    // device pixels high. For example, frames 50 high and srcY 120 give frame 2 and rest 20, so
    // the device row is 2 * device.frameHeight + DeviceLength(20).
    const int frame = frameHeight > 0 ? srcY / frameHeight : 0;
    const int rest = frameHeight > 0 ? srcY - frame * frameHeight : srcY;
    BlitClipped(device.image, DeviceRect(dest, Scale()), DeviceLength(srcX, Scale()),
                frame * device.frameHeight + DeviceLength(rest, Scale()), blend);
    return true;
}

bool IGraphicsRaster::BlitRotated(const IBitmapStrip& strip, int cx, int cy, double angle, int yOffsetZeroDeg,
                                  const IBlendSpec* blend)
{
    // The centre and the angle are passed on unchanged, without the scale conversion that the
    // shape calls apply.
    if (!surface) return false;
    const IBlitSetting blit = BlitSettingFor(blend);
    return RotatedBlit(surface.get(), strip.image, cx, cy, angle, yOffsetZeroDeg, SurfaceBounds(surface.get()),
                       blit.weight, blit.mode);
}

bool IGraphicsRaster::BlitRotatedMask(const IBitmapStrip& base, const IBitmapStrip& mask, const IBitmapStrip& top,
                                      int x, int y, double angle, const IBlendSpec* blend)
{
    if (!surface || !scratch || !base.image || !base.image->Pixels() || !std::isfinite(angle)) return false;
    IPixelSurface* image = base.image;
    scratch->Resize(image->Width(), image->Height());
    if (!scratch->Pixels()) return false;
    // The base image is copied and its alpha cleared, so the mask added next builds coverage up
    // from zero, and the top image is then copied over it.
    Blit(scratch.get(), image, 0, 0, 0, 0, image->Width(), image->Height(), 1.0f, BlitCopy);
    std::uint32_t* p = scratch->Pixels();
    for (std::int64_t i = 0, n = std::int64_t{scratch->Width()} * scratch->Height(); i < n; ++i) p[i] &= 0x00FFFFFF;

    // The angle arrives in degrees; the rotations below take radians about the centre of the
    // scratch image.
    const double radians = angle * kPi / 180.0;
    const double cx = scratch->Width() / 2.0, cy = scratch->Height() / 2.0;
    const IRectangle all = SurfaceBounds(scratch.get());
    RotatedBlit(scratch.get(), mask.image, cx, cy, radians, 0.0, all, 1.0f, BlitAddAlpha);
    RotatedBlit(scratch.get(), top.image, cx, cy, radians, 0.0, all, 1.0f, BlitCopyAlpha);

    // The right and bottom edges are capped at INT32_MAX, so a destination near the int limit
    // cannot overflow.
    const IRectangle dest{x, y, static_cast<int>(std::min<std::int64_t>(std::int64_t{x} + scratch->Width(), INT32_MAX)),
                          static_cast<int>(std::min<std::int64_t>(std::int64_t{y} + scratch->Height(), INT32_MAX))};
    BlitClipped(scratch.get(), dest, 0, 0, blend);
    return true;
}

bool IGraphicsRaster::PlotPoint(const IColorARGB& color, float x, float y, const IBlendSpec* blend)
{
    if (!surface || !UsableCoordinate(x) || !UsableCoordinate(y)) return false;
    const IBlitSetting blit = OpaqueBlitSettingFor(blend);
    const double s = Scale();
    // Coordinates are scaled and rounded half up; for example, x 10.3 at scale 1.5 gives
    // trunc(15.45 + 0.5) = 15.
    IShapePainter(surface.get(), color.Packed(), blit.mode, blit.weight)
        .Plot(static_cast<std::int64_t>(std::trunc(x * s + 0.5)), static_cast<std::int64_t>(std::trunc(y * s + 0.5)));
    return true;
}

bool IGraphicsRaster::SetPixel(const IColorARGB& color, int x, int y)
{
    // Panel coordinates become device pixels, and only the single device pixel at the scaled
    // position is written.
    x = DeviceLength(x, Scale());
    y = DeviceLength(y, Scale());
    if (!surface || !surface->Pixels() || x < 0 || y < 0 || x >= surface->Width() || y >= surface->Height())
        return false;
    SurfaceRow(surface.get(), y)[x] = color.Packed();
    return true;
}

bool IGraphicsRaster::StrokeLine(const IColorARGB& color, float x1, float y1, float x2, float y2,
                                 const IBlendSpec* blend, bool antialias)
{
    if (!surface) return false;
    const IBlitSetting blit = BlitSettingFor(blend);
    const auto s = static_cast<float>(Scale());
    IShapePainter(surface.get(), color.Packed(), blit.mode, blit.weight).Line(x1 * s, y1 * s, x2 * s, y2 * s, antialias);
    return true;
}

bool IGraphicsRaster::StrokeArc(const IColorARGB& color, float cx, float cy, float r, float startAngle,
                                float endAngle, const IBlendSpec* blend, bool antialias)
{
    if (!surface) return false;
    const IBlitSetting blit = OpaqueBlitSettingFor(blend);
    // The centre and the radius are scaled; the start and end angles pass through unchanged.
    IShapePainter(surface.get(), color.Packed(), blit.mode, blit.weight)
        .Arc(cx * static_cast<float>(Scale()), cy * static_cast<float>(Scale()), r * static_cast<float>(Scale()),
             startAngle, endAngle, antialias);
    return true;
}

bool IGraphicsRaster::StrokeCircle(const IColorARGB& color, float cx, float cy, float r, const IBlendSpec* blend,
                                   bool antialias)
{
    if (!surface) return false;
    const IBlitSetting blit = BlitSettingFor(blend);
    const auto s = static_cast<float>(Scale());
    IShapePainter(surface.get(), color.Packed(), blit.mode, blit.weight).Circle(cx * s, cy * s, r * s, antialias);
    return true;
}

bool IGraphicsRaster::FillArea(const IColorARGB& color, const IRectangle& rect, const IBlendSpec* blend)
{
    if (!surface) return false;
    IBlitSetting blit = BlitSettingFor(blend);
    // The colour's alpha scales the weight once; the fill itself treats the
    // colour as opaque.
    if (blit.mode & BlitUseAlpha) blit.weight *= static_cast<float>(color.alpha & 0xFF) / 255.0f;
    const IRectangle r = DeviceRect(rect, Scale());
    // The alpha flag is dropped after alpha has been folded into the weight; for example, alpha
    // 128 at weight 1 fills at a weight of about 0.5.
    IShapePainter(surface.get(), color.Packed(), blit.mode & 0xFF, blit.weight).Fill(r.left, r.top, r.right, r.bottom);
    return true;
}

IColorARGB IGraphicsRaster::ReadPixel(int x, int y)
{
    x = DeviceLength(x, Scale());
    y = DeviceLength(y, Scale());
    if (!surface || !surface->Pixels() || x < 0 || y < 0 || x >= surface->Width() || y >= surface->Height())
        return {0, 0, 0, 0};
    return IColorARGB::FromPacked(SurfaceRow(surface.get(), y)[x]);
}

std::uint32_t* IGraphicsRaster::SurfacePixels() { return surface ? surface->Pixels() : nullptr; }

IPixelSurface* IGraphicsRaster::CachedResourceImage(int id, const char* name)
{
    if (IPixelSurface* image = IBitmapCache::Find(id)) return image;
    // A freshly loaded image is inserted under its resource id, so later calls for the same id
    // find it in the cache.
    IPixelSurface* image = LoadResourceImage(id, name);
    if (image) IBitmapCache::Insert(id, image);
    return image;
}

IBitmapStrip IGraphicsRaster::LoadStrip(int id, const char* name, int frames)
{
    IPixelSurface* image = CachedResourceImage(id, name);
    // A missing resource is a build fault; a host must still not go down
    // with it, so release builds draw nothing for the control instead.
    assert(image && "imgResourceFound");
    if (!image) return StripOf(nullptr, frames);
    // Remembers the id so that DeviceImage can find double-size artwork and scaled copies kept
    // under the id.
    imageIds[image] = id;
    return StripOf(image, frames);
}

IBitmapStrip IGraphicsRaster::ScaledCopy(const IBitmapStrip& strip, int w, int h)
{
    if (!strip.image || !strip.image->Pixels() || w <= 0 || h <= 0) return StripOf(nullptr, strip.frames);
    auto* copy = new (std::nothrow) IMemorySurface(w, h);
    if (!copy || !copy->Pixels()) {
        delete copy;
        return StripOf(nullptr, strip.frames);
    }
    // ScaleInto stretches the whole image to w by h, and KeepImage then hands the copy to the
    // cache.
    ScaleInto(copy, strip.image);
    const IBitmapStrip result = StripOf(copy, strip.frames);
    KeepImage(result);
    return result;
}

IBitmapStrip IGraphicsRaster::CroppedCopy(const IBitmapStrip& strip, const IRectangle& rect)
{
    const std::int64_t w = std::int64_t{rect.right} - rect.left, h = std::int64_t{rect.bottom} - rect.top;
    if (!strip.image || w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return StripOf(nullptr, strip.frames);
    auto* copy = new (std::nothrow) IMemorySurface(static_cast<int>(w), static_cast<int>(h));
    if (!copy || !copy->Pixels()) {
        delete copy;
        return StripOf(nullptr, strip.frames);
    }
    // Parts of rect beyond the image stay transparent.
    Blit(copy, strip.image, 0, 0, rect.left, rect.top, copy->Width(), copy->Height(), 1.0f, BlitCopy);
    const IBitmapStrip result = StripOf(copy, strip.frames);
    KeepImage(result);
    return result;
}

bool IGraphicsRaster::VerticalLine(const IColorARGB& color, int x, int yLow, int yHigh)
{
    if (!surface || !surface->Pixels() || surface->Width() <= 0 || surface->Height() <= 0) return false;
    // The ends are clamped into the surface, so an x beyond the edge draws on the edge column, and
    // yLow above yHigh draws nothing. The coordinates are used as device pixels.
    x = std::clamp(x, 0, surface->Width() - 1);
    yLow = std::clamp(yLow, 0, surface->Height() - 1);
    yHigh = std::clamp(yHigh, 0, surface->Height() - 1);
    for (int y = yLow; y <= yHigh; ++y) SurfaceRow(surface.get(), y)[x] = color.Packed();
    return true;
}

bool IGraphicsRaster::HorizontalLine(const IColorARGB& color, int y, int xLow, int xHigh)
{
    if (!surface || !surface->Pixels() || surface->Width() <= 0 || surface->Height() <= 0) return false;
    y = std::clamp(y, 0, surface->Height() - 1);
    xLow = std::clamp(xLow, 0, surface->Width() - 1);
    xHigh = std::clamp(xHigh, 0, surface->Width() - 1);
    std::uint32_t* row = SurfaceRow(surface.get(), y);
    for (int x = xLow; x <= xHigh; ++x) row[x] = color.Packed();
    return true;
}

void IGraphicsRaster::KeepImage(const IBitmapStrip& strip)
{
    // Made images are inserted under key -1, the same key DeviceImage uses for images without a
    // resource id.
    if (strip.image) IBitmapCache::Insert(-1, strip.image);
}

void IGraphicsRaster::DropImage(const IBitmapStrip& strip)
{
    // Removes such an image from the cache by its pointer.
    if (strip.image) IBitmapCache::Drop(strip.image);
}
