/*
 * Draws single pixels, filled rectangles, lines, circle outlines and arcs into an IPixelSurface
 * with one colour and blend. Line and circle work goes through Plot, which drops pixels outside
 * the surface and scales the blend weight by coverage. Fill applies the full blend to a clipped
 * rectangle. Shapes first turn their coordinates into index ranges that meet the surface. Arc
 * fills the arc fields that InArc reads during CircleOutline and clears arcOnly afterwards, while
 * Circle clears it before drawing.
 */
#include "RasterShapes.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;
// Far beyond any surface, small enough that squares and products stay exact in doubles.
constexpr double kCoordinateLimit = 1.0e7;

// A closed range of integer offsets; from greater than to means empty.
struct Span {
    std::int64_t from;
    std::int64_t to; // inclusive
};

// Merges [from, to] ranges, dropping empty ones.
std::vector<Span> Merge(std::vector<Span> spans)
{
    std::vector<Span> out;
    spans.erase(std::remove_if(spans.begin(), spans.end(), [](const Span& s) { return s.from > s.to; }), spans.end());
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    for (const Span& s : spans) {
        // Ranges that overlap or touch are joined: {0, 3} and {4, 6} become {0, 6}, so no offset
        // is visited twice.
        if (!out.empty() && s.from <= out.back().to + 1) out.back().to = std::max(out.back().to, s.to);
        else out.push_back(s);
    }
    return out;
}
} // namespace

// NaN and infinities fail isfinite; the bound keeps squares such as r * r, at most 1e14, well
// inside the 2^53 range where doubles hold integers exactly.
bool UsableCoordinate(double v) { return std::isfinite(v) && std::fabs(v) <= kCoordinateLimit; }

// A surface without pixels is stored as null, so the one null test in each method covers both
// cases. full is the blend at the whole weight, built once.
IShapePainter::IShapePainter(IPixelSurface* s, std::uint32_t c, int m, float w)
    : surface(s && s->Pixels() ? s : nullptr), color(c), mode(m), weight(w), full(m, w)
{}

void IShapePainter::Plot(std::int64_t x, std::int64_t y, double coverage)
{
    // Every write of the line and circle code passes this bounds test, so coordinates far off the
    // surface are harmless.
    if (!surface || x < 0 || y < 0 || x >= surface->Width() || y >= surface->Height()) return;
    // Written negated so a NaN coverage is dropped as well as zero and negative ones.
    if (!(coverage > 0.0)) return;
    std::uint32_t& d = SurfaceRow(surface, static_cast<int>(y))[x];
    // Full coverage reuses the prebuilt blend; partial coverage builds one at weight times
    // coverage, for example 0.8 * 0.25 = 0.2.
    if (coverage >= 1.0) d = full.Apply(d, color);
    else d = IPixelBlend(mode, static_cast<float>(weight * coverage)).Apply(d, color);
}

void IShapePainter::Fill(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom)
{
    // right and bottom are exclusive; a rectangle with right <= left or bottom <= top draws
    // nothing.
    if (!surface || full.DoesNothing()) return;
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, surface->Width());
    bottom = std::min<std::int64_t>(bottom, surface->Height());
    for (std::int64_t y = top; y < bottom; ++y) {
        std::uint32_t* row = SurfaceRow(surface, static_cast<int>(y));
        for (std::int64_t x = left; x < right; ++x) row[x] = full.Apply(row[x], color);
    }
}

void IShapePainter::Line(double x1, double y1, double x2, double y2, bool antialias)
{
    if (!surface || full.DoesNothing()) return;
    // Rejecting unusable end points also keeps the casts to int64 below in range.
    if (!UsableCoordinate(x1) || !UsableCoordinate(y1) || !UsableCoordinate(x2) || !UsableCoordinate(y2)) return;
    if (!antialias) {
        // Non-antialiased lines start and end on whole pixels, cut toward zero.
        x1 = std::trunc(x1);
        y1 = std::trunc(y1);
        x2 = std::trunc(x2);
        y2 = std::trunc(y2);
    }
    // Step along the longer axis; only the steps inside the surface are visited.
    const bool steep = std::fabs(y2 - y1) > std::fabs(x2 - x1);
    if (steep) {
        std::swap(x1, y1);
        std::swap(x2, y2);
    }
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // Length of the surface along the stepping axis, which bounds both loops.
    const std::int64_t along = steep ? surface->Height() : surface->Width();
    const double slope = x2 > x1 ? (y2 - y1) / (x2 - x1) : 0.0;
    // Swaps back to surface order when the axes were exchanged.
    auto put = [&](std::int64_t major, std::int64_t minor, double coverage) {
        if (steep) Plot(minor, major, coverage);
        else Plot(major, minor, coverage);
    };
    if (!antialias) {
        const auto a = static_cast<std::int64_t>(x1), b = static_cast<std::int64_t>(x2);
        const auto ya = static_cast<std::int64_t>(y1), yb = static_cast<std::int64_t>(y2);
        const std::int64_t dx = b - a, dy = yb - ya;
        // Starts at the first step on the surface instead of at a, so a line from far off the
        // surface costs only its visible steps.
        for (std::int64_t m = std::max<std::int64_t>(a, 0); m <= std::min(b, along - 1); ++m) {
            // Nearest pixel to the exact line, halves rounded away from the start.
            std::int64_t minor = ya;
            if (dx != 0) {
                // Integer rounding of (m - a) * |dy| / dx. Example: a = 0, dx = 4, dy = 1: m = 1
                // gives (2 + 4) / 8 = 0, and m = 2 gives the exact 0.5 rounded to (4 + 4) / 8 = 1.
                const std::int64_t offset = (2 * (m - a) * (dy < 0 ? -dy : dy) + dx) / (2 * dx);
                minor = dy < 0 ? ya - offset : ya + offset;
            }
            put(m, minor, 1.0);
        }
        return;
    }
    // Antialiased: pixel centres are at whole coordinates.
    const auto first = std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(x1 + 0.5)), 0);
    const auto last = std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(x2 + 0.5)), along - 1);
    for (std::int64_t m = first; m <= last; ++m) {
        // Clamping keeps the end steps at the exact end points rather than extending the line past
        // them.
        const double pos = std::clamp(static_cast<double>(m), x1, x2);
        const double exact = y1 + (pos - x1) * slope;
        const double low = std::floor(exact);
        const double part = exact - low;
        // Coverage is split by the fraction: exact 3.25 gives row 3 a coverage of 0.75 and row 4
        // one of 0.25.
        put(m, static_cast<std::int64_t>(low), 1.0 - part);
        put(m, static_cast<std::int64_t>(low) + 1, part);
    }
}

bool IShapePainter::InArc(double dx, double dy) const
{
    if (!arcOnly) return true;
    // With y growing downward, a point straight up is 0, right of centre 90 and below 180.
    double angle = std::atan2(dx, -dy) * 180.0 / kPi; // clockwise from straight up
    // fmod keeps the sign, so a negative remainder is moved into 0..360 next; a start of -90 and a
    // point straight up give 90.
    angle = std::fmod(angle - arcStart, 360.0);
    if (angle < 0.0) angle += 360.0;
    return angle <= arcSpan;
}

void IShapePainter::PlotOnArc(std::int64_t x, std::int64_t y, double coverage, double cx, double cy)
{
    if (InArc(static_cast<double>(x) - cx, static_cast<double>(y) - cy)) Plot(x, y, coverage);
}

void IShapePainter::CircleOutline(double cx, double cy, double r, bool antialias)
{
    if (!surface || full.DoesNothing()) return;
    // A negative or unusable radius draws nothing.
    if (!UsableCoordinate(cx) || !UsableCoordinate(cy) || !UsableCoordinate(r) || r < 0.0) return;
    const std::int64_t w = surface->Width(), h = surface->Height();
    if (!antialias) {
        // Integer centre; one octant is computed and mirrored, each offset taken
        // by rounding the exact circle. Only the offsets that can land on the
        // surface are visited.
        const auto ox = static_cast<std::int64_t>(std::trunc(cx));
        const auto oy = static_cast<std::int64_t>(std::trunc(cy));
        const auto rr = r * r;
        // Past r / sqrt(2) the octant's i exceeds j; the + 1 keeps the step where they meet.
        const auto limit = static_cast<std::int64_t>(std::floor(r / std::sqrt(2.0))) + 1;
        // Each range lists the i whose mirrored coordinate lands inside the surface; merging
        // visits each i once even where the ranges overlap.
        const std::vector<Span> spans = Merge({
            {std::max<std::int64_t>(0, ox - (w - 1)), std::min(limit, ox)},        // ox - i in view
            {std::max<std::int64_t>(0, -ox), std::min(limit, w - 1 - ox)},         // ox + i in view
            {std::max<std::int64_t>(0, oy - (h - 1)), std::min(limit, oy)},        // oy - i in view
            {std::max<std::int64_t>(0, -oy), std::min(limit, h - 1 - oy)},         // oy + i in view
        });
        const double fx = static_cast<double>(ox), fy = static_cast<double>(oy);
        for (const Span& span : spans) {
            for (std::int64_t i = span.from; i <= span.to; ++i) {
                const double rest = rr - static_cast<double>(i * i);
                // i only grows within a span, so once rest is negative or i passes j, the rest of
                // the span is outside this octant too. Example r = 5: i = 0 gives j = 5, i = 3
                // gives j = 4, i = 4 gives j = 3 and stops.
                if (rest < 0.0) break;
                const auto j = static_cast<std::int64_t>(std::floor(std::sqrt(rest) + 0.5));
                if (i > j) break;
                // Only a radius that rounds to zero gets here; the centre is plotted once.
                if (j == 0) {
                    PlotOnArc(ox, oy, 1.0, fx, fy);
                    continue;
                }
                std::pair<std::int64_t, std::int64_t> points[8] = {{i, j},  {-i, j}, {i, -j}, {-i, -j},
                                                                   {j, i},  {-j, i}, {j, -i}, {-j, -i}};
                int count = 8;
                // On the axes and on the diagonal the eight mirrors repeat, and plotting a pixel
                // twice would blend it twice, so only four distinct points are kept.
                if (i == 0) {
                    points[1] = {0, -j};
                    points[2] = {j, 0};
                    points[3] = {-j, 0};
                    count = 4;
                } else if (i == j) {
                    count = 4;
                }
                for (int k = 0; k < count; ++k) PlotOnArc(ox + points[k].first, oy + points[k].second, 1.0, fx, fy);
            }
        }
        return;
    }
    // Antialiased: columns where the outline is flatter than 45 degrees, rows
    // where it is steeper; each crossing shares its weight between two pixels.
    const double reach = r / std::sqrt(2.0);
    const auto columnFrom = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil(cx - reach)));
    const auto columnTo = std::min<std::int64_t>(w - 1, static_cast<std::int64_t>(std::floor(cx + reach)));
    for (std::int64_t x = columnFrom; x <= columnTo; ++x) {
        const double dx = static_cast<double>(x) - cx;
        // max keeps rounding from handing sqrt a negative value.
        const double dy = std::sqrt(std::max(0.0, r * r - dx * dx));
        for (const double exact : {cy - dy, cy + dy}) {
            const double low = std::floor(exact);
            PlotOnArc(x, static_cast<std::int64_t>(low), 1.0 - (exact - low), cx, cy);
            PlotOnArc(x, static_cast<std::int64_t>(low) + 1, exact - low, cx, cy);
        }
    }
    // Rows strictly between cy - reach and cy + reach: with cy = 10 and reach = 3.5 they are 7 to
    // 13.
    const auto rowFrom = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(cy - reach)) + 1);
    const auto rowTo = std::min<std::int64_t>(h - 1, static_cast<std::int64_t>(std::ceil(cy + reach)) - 1);
    for (std::int64_t y = rowFrom; y <= rowTo; ++y) {
        const double dy = static_cast<double>(y) - cy;
        const double dx = std::sqrt(std::max(0.0, r * r - dy * dy));
        for (const double exact : {cx - dx, cx + dx}) {
            const double low = std::floor(exact);
            PlotOnArc(static_cast<std::int64_t>(low), y, 1.0 - (exact - low), cx, cy);
            PlotOnArc(static_cast<std::int64_t>(low) + 1, y, exact - low, cx, cy);
        }
    }
}

void IShapePainter::Circle(double cx, double cy, double r, bool antialias)
{
    // Clears any arc range left over, so the whole outline is drawn.
    arcOnly = false;
    CircleOutline(cx, cy, r, antialias);
}

void IShapePainter::Arc(double cx, double cy, double r, double startDegrees, double endDegrees, bool antialias)
{
    if (!std::isfinite(startDegrees) || !std::isfinite(endDegrees)) return;
    // Order does not matter: 180 to 90 draws the same arc as 90 to 180.
    if (endDegrees < startDegrees) std::swap(startDegrees, endDegrees);
    // A span of 360 or more leaves arcOnly false, so the whole circle is drawn.
    arcOnly = endDegrees - startDegrees < 360.0;
    // arcStart may be negative here; InArc wraps the difference into 0..360.
    arcStart = std::fmod(startDegrees, 360.0);
    arcSpan = endDegrees - startDegrees;
    CircleOutline(cx, cy, r, antialias);
    // Cleared so the arc range applies to this call only.
    arcOnly = false;
}
