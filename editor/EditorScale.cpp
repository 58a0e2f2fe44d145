#include "EditorScale.h"

#include <algorithm>
#include <cmath>

double NearestScaleStep(double factor)
{
    if (!std::isfinite(factor) || factor <= 0.0) return 1.0;
    const double step = std::round(factor * 4.0) / 4.0;
    return std::clamp(step, kSmallestScale, kLargestScale);
}

std::string ScaleChoiceLabel(std::optional<double> choice)
{
    if (!choice) return "Follow the host";
    const long percent = std::lround(NearestScaleStep(*choice) * 100.0);
    return std::to_string(percent) + " %";
}
