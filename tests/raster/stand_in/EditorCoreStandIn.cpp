// Stand-in for the graphics core's own members, so the raster layer links before
// the core is merged. It holds no controls; only what the raster tests reach.
#include "IEditorGraphics.h"

IEditorGraphics::IEditorGraphics(IEffectBase* p, int w, int h, int rate)
    : plugin(p), width(w), height(h), frameRate(rate > 0 ? rate : 24)
{}

IEditorGraphics::~IEditorGraphics() = default;

void IEditorGraphics::ChangeSize(int w, int h)
{
    width = w;
    height = h;
    mouseX = mouseY = captureIndex = -1;
}

void IEditorGraphics::SetBackground(int id, const char* name) { LoadStrip(id, name, 1); }

bool IEditorGraphics::VerticalLine(const IColorARGB& color, int x, int yLow, int yHigh)
{
    const IBlendSpec copy{BlendCopy, 1.0f};
    return StrokeLine(color, static_cast<float>(x), static_cast<float>(yLow), static_cast<float>(x),
                      static_cast<float>(yHigh), &copy, false);
}

bool IEditorGraphics::HorizontalLine(const IColorARGB& color, int y, int xLow, int xHigh)
{
    const IBlendSpec copy{BlendCopy, 1.0f};
    return StrokeLine(color, static_cast<float>(xLow), static_cast<float>(y), static_cast<float>(xHigh),
                      static_cast<float>(y), &copy, false);
}

void IEditorGraphics::ApplyParameterFromPlugin(int, double, bool) {}
