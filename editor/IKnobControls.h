#pragma once
#include "IControl.h"

// A control turned by dragging: the value follows the mouse along one axis, one
// full range per `gearing` lengths of the control.
class IKnobControl : public IControl {
public:
    enum Direction : int { Vertical = 0, Horizontal = 1 };

    IKnobControl(IEffectBase* plugin, const IRectangle& area, int paramIndex, int direction, double gearing,
                 const IBlendSpec& blend);

    void MouseDrag(int x, int y, int dx, int dy, const IMouseKeys& keys) override;

    int DragDirection() const { return direction; }
    double Gearing() const { return gearing; }

private:
    const int direction;
    const double gearing;
};

// A vertical knob drawn as one frame of a multi-frame strip.
class IKnobMultiControl : public IKnobControl {
public:
    IKnobMultiControl(IEffectBase* plugin, int x, int y, int paramIndex, const IBitmapStrip& strip);

    bool Draw(IEditorGraphics& editor) override;

    const IBitmapStrip& Strip() const { return strip; }

private:
    const IBitmapStrip strip;
};
