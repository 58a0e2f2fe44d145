/*
 * Bitmap controls pick a strip frame from their normalised value and draw it over their area. The
 * switch steps its value on clicks and wraps it, and the overlay swaps its hit area between a
 * small target and its full frame.
 */
#include "IBitmapControls.h"

#include "IEditorGraphics.h"
#include "IParameter.h"

IRectangle StripArea(int x, int y, const IBitmapStrip& strip)
{
    return {x, y, x + strip.width, y + strip.FrameHeight()};
}

int FrameForValue(int frames, double value)
{
    if (frames < 2) return 1;
    // Frames count from 1: with 65 frames, 0.5 gives 64 × 0.5 + 0.5 = 32.5, truncated to 32, so
    // frame 33.
    const int frame = TruncateToInt32((frames - 1) * value + 0.5) + 1;
    if (frame < 1) return 1;
    if (frame > frames) return frames;
    return frame;
}

IBitmapControl::IBitmapControl(IEffectBase* plugin, int x, int y, int paramIndex, const IBitmapStrip& newStrip,
                               const IBlendSpec& blend)
    : IControl(plugin, StripArea(x, y, newStrip), paramIndex, blend), strip(newStrip)
{}

bool IBitmapControl::Draw(IEditorGraphics& editor)
{
    editor.DrawFrame(strip, Area(), FrameForValue(strip.frames, Value()), Blend());
    return true;
}

void ISwitchControl::MouseDown(int, int, const IMouseKeys& keys)
{
    if (keys.right) {
        PromptForValue();
    } else {
        const int frames = Strip().frames;
        // Each click adds one frame's worth of value, so a two-frame switch moves by 1.
        AddToValue(frames >= 2 ? 1.0 / (frames - 1) : 1.0);
    }
    // Past the last frame (or not a number): back to the first.
    if (!(Value() <= 1.001)) SetValue(0.0);
    MarkDirty(true);
}

IBitmapOverlayControl::IBitmapOverlayControl(IEffectBase* plugin, int x, int y, const IBitmapStrip& strip,
                                             const IRectangle& newTargetArea)
    : ISwitchControl(plugin, x, y, -1, strip, {BlendAlpha, 1.0f}), targetArea(newTargetArea)
{}

bool IBitmapOverlayControl::Draw(IEditorGraphics& editor)
{
    if (Value() < 0.5) {
        // While hidden, only the target area takes clicks and nothing is drawn.
        SetHitArea(targetArea);
        return true;
    }
    SetHitArea(Area());
    return IBitmapControl::Draw(editor);
}
