#include "IEditorGraphics.h"

#include "IBitmapControls.h"
#include "IControl.h"
#include "IEffectBase.h"

namespace {
constexpr int DefaultFrameRate = 24;

// The host's automation thread walks the control list under the plug-in's lock,
// so a list that changes after the editor was attached changes under it too.
class ListChangeScope {
public:
    explicit ListChangeScope(IEffectBase* p) : plugin(p) { if (plugin) plugin->Lock().Enter(); }
    ~ListChangeScope() { if (plugin) plugin->Lock().Leave(); }
    ListChangeScope(const ListChangeScope&) = delete;
    ListChangeScope& operator=(const ListChangeScope&) = delete;

private:
    IEffectBase* plugin;
};
} // namespace

IEditorGraphics::IEditorGraphics(IEffectBase* newPlugin, int newWidth, int newHeight, int newFrameRate)
    : plugin(newPlugin), width(newWidth), height(newHeight),
      frameRate(newFrameRate > 0 ? newFrameRate : DefaultFrameRate)
{}

IEditorGraphics::~IEditorGraphics() { DeleteControls(); }

void IEditorGraphics::DeleteControls()
{
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) delete *it;
    controls.clear();
}

IControl* IEditorGraphics::Control(int index) const
{
    if (index < 0 || index >= ControlCount()) return nullptr;
    return controls[static_cast<std::size_t>(index)];
}

void IEditorGraphics::ChangeSize(int w, int h)
{
    width = w;
    height = h;
    mouseX = mouseY = captureIndex = -1;
    {
        ListChangeScope hold(plugin);
        DeleteControls();
    }
    if (plugin) plugin->RefreshEditorRect();
}

void IEditorGraphics::SetBackground(int id, const char* name)
{
    const IBitmapStrip strip = LoadStrip(id, name, 1);
    auto* background = new IBitmapControl(plugin, 0, 0, -1, strip, {BlendCopy, 1.0f});
    ListChangeScope hold(plugin);
    controls.insert(controls.begin(), background);
}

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

int IEditorGraphics::AddControl(IControl* control)
{
    if (!control) return -1;
    ListChangeScope hold(plugin);
    controls.push_back(control);
    return ControlCount() - 1;
}

void IEditorGraphics::ApplyParameterFromPlugin(int index, double value, bool isNormalized)
{
    IParameter* parameter = plugin ? plugin->Parameter(index) : nullptr;
    if (!parameter) return;
    if (!isNormalized) value = parameter->ToNormalized(value);
    for (IControl* control : controls)
        if (control->ParamIndex() == index) control->SetValueFromPlugin(value);
}

void IEditorGraphics::MarkAllControlsDirty()
{
    for (IControl* control : controls) control->MarkDirty(false);
}

bool IEditorGraphics::CollectDirtyArea(IRectangle& area)
{
    bool any = false;
    for (IControl* control : controls) {
        control->NotifyObservers();
        // Hidden controls count too: hiding one must repaint what it covered.
        if (control->IsDirty()) {
            area = area.Union(control->Area());
            any = true;
        }
    }
    return any;
}

bool IEditorGraphics::RedrawArea(const IRectangle& area)
{
    if (controls.empty()) return true;
    drawArea = area;
    for (IControl* control : controls) {
        if (!control->IsHidden() && area.Overlaps(control->Area())) control->Draw(*this);
        control->MarkClean();
    }
    return PresentArea(area);
}

int IEditorGraphics::ControlAt(int x, int y)
{
    if (captureIndex >= 0) return captureIndex;
    for (int i = ControlCount() - 1; i >= 0; --i) {
        const IControl* control = controls[static_cast<std::size_t>(i)];
        if (!control->IsHidden() && !control->IsGrayed() && control->IsHit(x, y)) return i;
    }
    return -1;
}

bool IEditorGraphics::DrawFrame(const IBitmapStrip& strip, const IRectangle& dest, int frame, const IBlendSpec& blend)
{
    int srcY = 0;
    if (strip.frames > 1 && frame > 1)
        srcY = TruncateToInt32(static_cast<double>(strip.height) * (frame - 1) / strip.frames + 0.5);
    return BlitImage(strip, dest, 0, srcY, &blend);
}

void IEditorGraphics::HandleMouseDown(int x, int y, const IMouseKeys& keys)
{
    mouseX = mouseY = captureIndex = -1;
    const int i = ControlAt(x, y);
    if (i < 0) return;
    captureIndex = i;
    mouseX = x;
    mouseY = y;
    IControl* control = controls[static_cast<std::size_t>(i)];
    control->MouseDown(x, y, keys);
    if (plugin && control->ParamIndex() >= 0) plugin->HostBeginEdit(control->ParamIndex());
}

void IEditorGraphics::HandleMouseUp(int x, int y, const IMouseKeys& keys)
{
    // While a control holds the mouse, the release goes to it wherever it happens.
    const int i = ControlAt(x, y);
    mouseX = mouseY = captureIndex = -1;
    if (i < 0) return;
    IControl* control = controls[static_cast<std::size_t>(i)];
    control->MouseUp(x, y, keys);
    if (plugin && control->ParamIndex() >= 0) plugin->HostEndEdit(control->ParamIndex());
}

void IEditorGraphics::HandleMouseDrag(int x, int y, const IMouseKeys& keys)
{
    if (captureIndex < 0) return;
    const int dx = x - mouseX;
    const int dy = y - mouseY;
    if (dx == 0 && dy == 0) return;
    mouseX = x;
    mouseY = y;
    controls[static_cast<std::size_t>(captureIndex)]->MouseDrag(x, y, dx, dy, keys);
}

void IEditorGraphics::HandleDoubleClick(int x, int y, const IMouseKeys& keys)
{
    mouseX = mouseY = captureIndex = -1;
    const int i = ControlAt(x, y);
    if (i < 0) return;
    controls[static_cast<std::size_t>(i)]->DoubleClick(x, y, keys);
}

void IEditorGraphics::HandleWheel(int x, int y, const IMouseKeys& keys, int steps)
{
    const int i = ControlAt(x, y);
    if (i >= 0) controls[static_cast<std::size_t>(i)]->Wheel(x, y, keys, steps);
}

void IEditorGraphics::HandleKey(int x, int y, int key)
{
    const int i = ControlAt(x, y);
    if (i >= 0) controls[static_cast<std::size_t>(i)]->KeyDown(x, y, key);
}
