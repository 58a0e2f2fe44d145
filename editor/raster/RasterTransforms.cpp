/*
 * Samples a surface bilinearly and uses that sampler for rotated and scaled copies. RotatedBlit
 * and ScaleInto both walk destination pixels and map each pixel centre back into source
 * coordinates. They then call SampleBilinear, which fetches four taps through PixelAt. RotatedBlit
 * blends its samples with the given mode and weight, and treats the area around the image as
 * transparent. ScaleInto overwrites every destination pixel and clamps taps to the edge.
 */
#include "RasterTransforms.h"
#include "IBlit.h"
#include "RasterShapes.h"

#include <algorithm>
#include <cmath>

namespace {

// Out-of-range taps are either moved to the nearest edge pixel or read as 0, fully transparent
// black.
std::uint32_t PixelAt(IPixelSurface* s, std::int64_t x, std::int64_t y, bool clampEdges)
{
    if (clampEdges) {
        x = std::clamp<std::int64_t>(x, 0, s->Width() - 1);
        y = std::clamp<std::int64_t>(y, 0, s->Height() - 1);
    } else if (x < 0 || y < 0 || x >= s->Width() || y >= s->Height()) {
        return 0;
    }
    return SurfaceRow(s, static_cast<int>(y))[x];
}

} // namespace

std::uint32_t SampleBilinear(IPixelSurface* source, double u, double v, bool clampEdges)
{
    if (!source || !source->Pixels() || source->Width() <= 0 || source->Height() <= 0) return 0;
    // Tap positions relative to pixel centres.
    const double px = u - 0.5, py = v - 0.5;
    const double fx = std::floor(px), fy = std::floor(py);
    const double ax = px - fx, ay = py - fy;
    const auto x0 = static_cast<std::int64_t>(fx), y0 = static_cast<std::int64_t>(fy);
    const std::uint32_t taps[4] = {PixelAt(source, x0, y0, clampEdges), PixelAt(source, x0 + 1, y0, clampEdges),
                                   PixelAt(source, x0, y0 + 1, clampEdges),
                                   PixelAt(source, x0 + 1, y0 + 1, clampEdges)};
    const double weights[4] = {(1 - ax) * (1 - ay), ax * (1 - ay), (1 - ax) * ay, ax * ay};
    double alpha = 0.0, premultiplied[3] = {0, 0, 0}, straight[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        // Alpha is the top byte; channel c = 0 is the lowest byte.
        const double a = static_cast<double>(taps[k] >> 24);
        alpha += weights[k] * a;
        for (int c = 0; c < 3; ++c) {
            const double value = static_cast<double>(taps[k] >> (8 * c) & 0xFF);
            premultiplied[c] += weights[k] * a * value;
            straight[c] += weights[k] * value;
        }
    }
    std::uint32_t out = static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0, 255.0))) << 24;
    for (int c = 0; c < 3; ++c) {
        // Dividing the alpha-weighted sum by the mixed alpha undoes the weighting. With alpha zero
        // no tap has weight, so the plain average keeps the colour of transparent pixels.
        const double value = alpha > 0.0 ? premultiplied[c] / alpha : straight[c];
        out |= static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 255.0))) << (8 * c);
    }
    return out;
}

bool RotatedBlit(IPixelSurface* dest, IPixelSurface* source, double centreX, double centreY, double angle,
                 double pivotDown, const IRectangle& clip, float weight, int mode)
{
    if (!dest || !source || !dest->Pixels() || !source->Pixels()) return false;
    if (!std::isfinite(angle) || !UsableCoordinate(centreX) || !UsableCoordinate(centreY) ||
        !UsableCoordinate(pivotDown))
        return false;
    const IPixelBlend blend(mode, weight);
    // A blend that changes nothing counts as success, with no pixels touched.
    if (blend.DoesNothing()) return true;

    const double w = source->Width(), h = source->Height();
    const double left = centreX - w / 2, top = centreY - h / 2;
    const double pivotX = centreX, pivotY = centreY + pivotDown;
    const double cosA = std::cos(angle), sinA = std::sin(angle);

    // Bounds of the turned image.
    double minX = pivotX, maxX = pivotX, minY = pivotY, maxY = pivotY;
    // The box starts at the first turned corner and grows over the other three.
    bool firstCorner = true;
    for (const double cx : {left, left + w}) {
        for (const double cy : {top, top + h}) {
            const double dx = cx - pivotX, dy = cy - pivotY;
            // Rotation by angle about the pivot; with y growing downward, positive angles turn
            // clockwise.
            const double x = pivotX + dx * cosA - dy * sinA, y = pivotY + dx * sinA + dy * cosA;
            if (firstCorner) {
                minX = maxX = x;
                minY = maxY = y;
                firstCorner = false;
            }
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // The box is rounded outward and intersected with clip and dest, which bounds the loops
    // whatever the arguments.
    const std::int64_t x0 = std::max<std::int64_t>({static_cast<std::int64_t>(std::floor(minX)), clip.left, 0});
    const std::int64_t y0 = std::max<std::int64_t>({static_cast<std::int64_t>(std::floor(minY)), clip.top, 0});
    const std::int64_t x1 =
        std::min<std::int64_t>({static_cast<std::int64_t>(std::ceil(maxX)), clip.right, dest->Width()});
    const std::int64_t y1 =
        std::min<std::int64_t>({static_cast<std::int64_t>(std::ceil(maxY)), clip.bottom, dest->Height()});

    for (std::int64_t y = y0; y < y1; ++y) {
        std::uint32_t* row = SurfaceRow(dest, static_cast<int>(y));
        for (std::int64_t x = x0; x < x1; ++x) {
            // The pixel centre turned back into the image.
            const double dx = static_cast<double>(x) + 0.5 - pivotX, dy = static_cast<double>(y) + 0.5 - pivotY;
            // The inverse rotation, by minus angle, shifted so that (0, 0) is the image's top-left
            // corner.
            const double u = pivotX + dx * cosA + dy * sinA - left;
            const double v = pivotY - dx * sinA + dy * cosA - top;
            // Pixels of the box outside the image are left untouched. Samples near the border mix
            // with transparent taps, which softens the edge.
            if (u < 0.0 || v < 0.0 || u >= w || v >= h) continue;
            row[x] = blend.Apply(row[x], SampleBilinear(source, u, v, false));
        }
    }
    return true;
}

void ScaleInto(IPixelSurface* dest, IPixelSurface* source)
{
    if (!dest || !source || !dest->Pixels() || !source->Pixels()) return;
    // Source pixels per destination pixel: a 4-wide source into a 2-wide dest gives sx = 2, so x =
    // 0 samples u = 1.0, halfway between source columns 0 and 1.
    const double sx = static_cast<double>(source->Width()) / dest->Width();
    const double sy = static_cast<double>(source->Height()) / dest->Height();
    for (int y = 0; y < dest->Height(); ++y) {
        std::uint32_t* row = SurfaceRow(dest, y);
        for (int x = 0; x < dest->Width(); ++x) row[x] = SampleBilinear(source, (x + 0.5) * sx, (y + 0.5) * sy, true);
    }
}
