#pragma once
#include "IControl.h"

// Where a strip's frame lands when its top left corner is at (x, y).
IRectangle StripArea(int x, int y, const IBitmapStrip& strip);

// The frame of an N-frame strip that shows a normalised value: 1 for values
// below half a step, N from half a step below 1 up.
int FrameForValue(int frames, double value);

// A control drawn as one frame of an image strip chosen by its value. With no
// parameter it is a plain picture, such as the panel's background.
class IBitmapControl : public IControl {
public:
    IBitmapControl(IEffectBase* plugin, int x, int y, int paramIndex, const IBitmapStrip& strip,
                   const IBlendSpec& blend);

    bool Draw(IEditorGraphics& editor) override;

    const IBitmapStrip& Strip() const { return strip; }

private:
    const IBitmapStrip strip;
};

// A control that steps through its frames on each left click and wraps to the
// first; a right click opens the text entry.
class ISwitchControl : public IBitmapControl {
public:
    using IBitmapControl::IBitmapControl;

    void MouseDown(int x, int y, const IMouseKeys& keys) override;
};

// A panel shown over the editor: while hidden (value below 0.5) it draws nothing
// and only its target area answers the mouse; once shown it takes every click
// in its whole area. Each click toggles it.
class IBitmapOverlayControl : public ISwitchControl {
public:
    IBitmapOverlayControl(IEffectBase* plugin, int x, int y, const IBitmapStrip& strip, const IRectangle& targetArea);

    bool Draw(IEditorGraphics& editor) override;

    const IRectangle& TargetArea() const { return targetArea; }

private:
    const IRectangle targetArea;
};
