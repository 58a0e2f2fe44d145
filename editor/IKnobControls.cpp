#include "IKnobControls.h"

#include "IBitmapControls.h"
#include "IEditorGraphics.h"

#include <cmath>

IKnobControl::IKnobControl(IEffectBase* plugin, const IRectangle& area, int paramIndex, int newDirection,
                           double newGearing, const IBlendSpec& blend)
    : IControl(plugin, area, paramIndex, blend), direction(newDirection), gearing(newGearing)
{}

void IKnobControl::MouseDrag(int, int, int dx, int dy, const IMouseKeys& keys)
{
    // Control or shift divides the gearing by ten: the knob then sweeps its range
    // in a tenth of the distance.
    double g = gearing;
    if (keys.control || keys.shift) g *= 0.1;
    const IRectangle& a = Area();
    const double delta = direction == Vertical ? static_cast<double>(dy) / (a.top - a.bottom) / g
                                               : static_cast<double>(dx) / (a.right - a.left) / g;
    // A control with no extent (or no gearing) cannot be turned.
    if (std::isfinite(delta)) AddToValue(delta);
    MarkDirty(true);
}

IKnobMultiControl::IKnobMultiControl(IEffectBase* plugin, int x, int y, int paramIndex, const IBitmapStrip& newStrip)
    : IKnobControl(plugin, StripArea(x, y, newStrip), paramIndex, Vertical, 4.0, {BlendAlpha, 1.0f}), strip(newStrip)
{}

bool IKnobMultiControl::Draw(IEditorGraphics& editor)
{
    return editor.DrawFrame(strip, Area(), FrameForValue(strip.frames, Value()), Blend());
}
