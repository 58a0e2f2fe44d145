#pragma once
#include "IBlit.h"

#include <cstdint>

// Colour drawing into a surface: every pixel is clipped to the surface, and the
// loops only visit the part of a shape that can land on it, so no argument can
// write outside the pixels or run for long.
class IShapePainter {
public:
    IShapePainter(IPixelSurface* surface, std::uint32_t color, int mode, float weight);

    // One pixel, its blend weight scaled by coverage (0..1).
    void Plot(std::int64_t x, std::int64_t y, double coverage = 1.0);
    void Fill(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);
    // Between the end points, both included; antialiased lines take the exact
    // end points and share each step between the two nearest pixels.
    void Line(double x1, double y1, double x2, double y2, bool antialias);
    // Circle outline, or the part of it from startDegrees to endDegrees, measured
    // clockwise from straight up. A span of 360 degrees or more is the whole circle.
    void Circle(double cx, double cy, double r, bool antialias);
    void Arc(double cx, double cy, double r, double startDegrees, double endDegrees, bool antialias);

private:
    bool InArc(double dx, double dy) const;
    void CircleOutline(double cx, double cy, double r, bool antialias);
    void PlotOnArc(std::int64_t x, std::int64_t y, double coverage, double cx, double cy);

    IPixelSurface* surface;
    std::uint32_t color;
    int mode;
    float weight;
    IPixelBlend full;
    bool arcOnly = false;
    double arcStart = 0.0;
    double arcSpan = 360.0;
};

// Whether a float coordinate is finite and within the range the painters accept.
bool UsableCoordinate(double v);
