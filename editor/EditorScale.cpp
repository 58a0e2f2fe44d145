/*
 * Turns requested scale factors into the 25 % steps the editor supports and maps rectangles and
 * points between panel units and device pixels. Rounding keeps sizes consistent, and covers
 * include every touched pixel.
 */
#include "EditorScale.h"

#include <algorithm>
#include <cmath>

double NearestScaleStep(double factor)
{
    if (!std::isfinite(factor) || factor <= 0.0) return 1.0;
    // 1.6 gives 6.4 quarters, rounded to 6, so 1.5; 0.5 gives 0.5, which is raised to 1.0.
    const double step = std::round(factor * 4.0) / 4.0;
    return std::clamp(step, kSmallestScale, kLargestScale);
}

std::string ScaleChoiceLabel(std::optional<double> choice)
{
    if (!choice) return "Follow the host";
    const long percent = std::lround(NearestScaleStep(*choice) * 100.0);
    return std::to_string(percent) + " %";
}

namespace {
// Far-off coordinates stay far off instead of overflowing.
int ToInt(double v)
{
    constexpr double limit = 1 << 30;
    return static_cast<int>(v < -limit ? -limit : v > limit ? limit : v);
}
int RoundHalfUp(double v) { return ToInt(std::floor(v + 0.5)); }
} // namespace

int DeviceLength(int panelLength, double scale) { return RoundHalfUp(panelLength * scale); }

IRectangle DeviceRect(const IRectangle& panel, double scale)
{
    if (scale == 1.0) return panel;
    const int left = RoundHalfUp(panel.left * scale);
    const int top = RoundHalfUp(panel.top * scale);
    // Width and height come from DeviceLength, not from a rounded right edge: at 1.25 a 30-unit
    // control is 38 pixels wide wherever its left edge falls.
    return {left, top, left + DeviceLength(panel.Width(), scale), top + DeviceLength(panel.Height(), scale)};
}

IRectangle DeviceCover(const IRectangle& panel, double scale)
{
    if (scale == 1.0 || panel.IsEmpty()) return panel;
    return {ToInt(std::floor(panel.left * scale)), ToInt(std::floor(panel.top * scale)),
            ToInt(std::ceil(panel.right * scale)), ToInt(std::ceil(panel.bottom * scale))};
}

int PanelCoordinate(int device, double scale)
{
    if (scale == 1.0) return device;
    // Flooring puts a device pixel in the panel unit it falls in: pixel 5 at 1.5 is 3.33, so 3.
    return ToInt(std::floor(device / scale));
}
