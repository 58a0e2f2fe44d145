/*
 * The editor's host-neutral core keeps the list of controls it owns and deletes, and routes each
 * mouse or key event to one control. That is the captured control, or the topmost visible,
 * ungreyed control under the pointer. Presses and drags become begin-edit / automate / end-edit
 * gestures for the plug-in, tracked in captureIndex and gestureParam. Each Tick first serves the
 * value box's state, then unions the dirty controls' areas, draws them and presents the result.
 * Changes to the list after attachment run under the plug-in's lock, and ReleaseMouse must run
 * before controls are deleted so nothing keeps an index into the list.
 */
#include "IEditorGraphics.h"

#include "IBitmapControls.h"
#include "IControl.h"
#include "EditorScale.h"
#include "IEffectBase.h"
#include "IParameter.h"
#include "TypedNumber.h"

#include <cstring>

namespace {
// Used whenever the constructor gets a frame rate of zero or less.
constexpr int DefaultFrameRate = 24;

// The host's automation thread walks the control list under the plug-in's lock,
// so a list that changes after the editor was attached changes under it too.
class ListChangeScope {
public:
    // Holds the plug-in's lock for the scope's lifetime; with no plug-in there is no lock and
    // nothing to hold.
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

// ReleaseMouse runs first so an open gesture still reaches the host as end-edit before the
// controls go.
IEditorGraphics::~IEditorGraphics()
{
    ReleaseMouse();
    DeleteControls();
}

void IEditorGraphics::DeleteControls()
{
    // The editor owns every control. Deleting runs from last to first, so the background at index
    // 0 goes last.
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
    // Nothing may point at a control that is about to go.
    CloseValueEntry();
    ReleaseMouse();
    {
        // The lock covers only the deletion; RefreshEditorRect is called after it is released.
        ListChangeScope hold(plugin);
        DeleteControls();
    }
    if (plugin) plugin->RefreshEditorRect();
}

void IEditorGraphics::SetBackground(int id, const char* name)
{
    // The background is bound to no parameter (-1) and sits at index 0, so it is drawn first and
    // hit-tested last; hasBackground lets a right click on it open the scale menu.
    const IBitmapStrip strip = LoadStrip(id, name, 1);
    auto* background = new IBitmapControl(plugin, 0, 0, -1, strip, {BlendCopy, 1.0f});
    background->AttachToEditor(this);
    ListChangeScope hold(plugin);
    controls.insert(controls.begin(), background);
    hasBackground = true;
}

bool IEditorGraphics::VerticalLine(const IColorARGB& color, int x, int yLow, int yHigh)
{
    // Both straight-line helpers go through StrokeLine with a plain copy blend and no
    // antialiasing.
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
    // A null control is rejected with -1; otherwise the result is its index at the end of the
    // list, e.g. 2 for the third control added.
    if (!control) return -1;
    control->AttachToEditor(this);
    ListChangeScope hold(plugin);
    controls.push_back(control);
    return ControlCount() - 1;
}

void IEditorGraphics::ApplyParameterFromPlugin(int index, double value, bool isNormalized)
{
    IParameter* parameter = plugin ? plugin->Parameter(index) : nullptr;
    if (!parameter) return;
    // Values from the plug-in may be plain or normalised; controls only ever see normalised ones.
    // Every control bound to the index gets the value, so several can share a parameter.
    if (!isNormalized) value = parameter->ToNormalized(value);
    for (IControl* control : controls)
        if (control->ParamIndex() == index) control->SetValueFromPlugin(value);
}

void IEditorGraphics::MarkAllControlsDirty()
{
    // Passing false marks each control for drawing without reporting its value back to the
    // plug-in.
    for (IControl* control : controls) control->MarkDirty(false);
}

bool IEditorGraphics::CollectDirtyArea(IRectangle& area)
{
    // `area` is accumulated by union, so the caller passes an empty rectangle to start.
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
    DrawControls(area);
    return PresentArea(area);
}

void IEditorGraphics::DrawControls(const IRectangle& area)
{
    // Kept so a control's Draw can read the area being painted.
    drawArea = area;
    for (IControl* control : controls) {
        if (!control->IsHidden() && area.Overlaps(control->Area())) control->Draw(*this);
        // Every control ends the pass, even hidden or outside ones; otherwise a control that stays
        // dirty would widen every following tick's area.
        control->MarkClean();
    }
}

int IEditorGraphics::ControlAt(int x, int y)
{
    // While a button holds the mouse, every routed event goes to the captured control wherever the
    // pointer is.
    if (captureIndex >= 0) return captureIndex;
    // The search runs from the end because later controls are drawn over earlier ones.
    for (int i = ControlCount() - 1; i >= 0; --i) {
        const IControl* control = controls[static_cast<std::size_t>(i)];
        if (!control->IsHidden() && !control->IsGrayed() && control->IsHit(x, y)) return i;
    }
    return -1;
}

bool IEditorGraphics::DrawFrame(const IBitmapStrip& strip, const IRectangle& dest, int frame, const IBlendSpec& blend)
{
    int srcY = 0;
    // Frames count from 1; frame 1 or less draws the top of the strip. For a 300-pixel strip of 3
    // frames, frame 2 gives 300*1/3+0.5 = 100.5, truncated to 100.
    if (strip.frames > 1 && frame > 1)
        srcY = TruncateToInt32(static_cast<double>(strip.height) * (frame - 1) / strip.frames + 0.5);
    return BlitImage(strip, dest, 0, srcY, &blend);
}

void IEditorGraphics::HandleMouseDown(int x, int y, const IMouseKeys& keys, IMouseButton button)
{
    if (captureIndex >= 0) return;
    // A press that hits nothing leaves no stale drag origin.
    mouseX = mouseY = -1;
    const int i = ControlAt(x, y);
    if (i < 0) return;
    captureIndex = i;
    // An unspecified button counts as right only when right is down without left.
    if (button == IMouseButton::Any) button = keys.right && !keys.left ? IMouseButton::Right : IMouseButton::Left;
    captureButton = button;
    mouseX = x;
    mouseY = y;
    IControl* control = controls[static_cast<std::size_t>(i)];
    if (button == IMouseButton::Right && hasBackground && i == 0) {
        // The panel's own menu: its size.
        ReleaseMouse();
        OpenScaleMenu(x, y);
        return;
    }
    // The gesture opens before the control acts, so a switch's change is inside it.
    if (button == IMouseButton::Left && control->ParamIndex() >= 0 && plugin) {
        gestureParam = control->ParamIndex();
        plugin->ReportBeginEdit(gestureParam);
    }
    control->MouseDown(x, y, keys);
}

void IEditorGraphics::HandleMouseUp(int x, int y, const IMouseKeys& keys, IMouseButton button)
{
    // Only the button that holds the mouse lets go of it, wherever it is released.
    if (captureIndex < 0) return;
    if (button != IMouseButton::Any && button != captureButton) return;
    controls[static_cast<std::size_t>(captureIndex)]->MouseUp(x, y, keys);
    ReleaseMouse();
}

void IEditorGraphics::ReleaseMouse()
{
    // The fields are cleared before the host call, so a second call finds gestureParam at -1 and
    // sends no second end-edit.
    const int gesture = gestureParam;
    captureIndex = -1;
    gestureParam = -1;
    mouseX = mouseY = -1;
    if (gesture >= 0 && plugin) plugin->ReportEndEdit(gesture);
}

void IEditorGraphics::ReportControlChange(const IControl& control, double normalized)
{
    const int index = control.ParamIndex();
    if (!plugin || index < 0) return;
    // A change by the control that holds the mouse belongs to one gesture until
    // the release, even where the press opened none (a right-button drag).
    if (gestureParam < 0 && captureIndex >= 0 && controls[static_cast<std::size_t>(captureIndex)] == &control) {
        gestureParam = index;
        plugin->ReportBeginEdit(index);
    }
    // A change to a parameter other than the open gesture's is bracketed on its own. For example,
    // with gesture 3 open, a change to parameter 5 sends begin, automate and end for 5.
    const bool ownGesture = gestureParam != index;
    if (ownGesture) plugin->ReportBeginEdit(index);
    plugin->SetParameterFromGUI(index, normalized);
    if (ownGesture) plugin->ReportEndEdit(index);
}

void IEditorGraphics::HandleMouseDrag(int x, int y, const IMouseKeys& keys)
{
    if (captureIndex < 0) return;
    const int dx = x - mouseX;
    const int dy = y - mouseY;
    // Positions are relative to the last event; an event that did not move is dropped.
    if (dx == 0 && dy == 0) return;
    mouseX = x;
    mouseY = y;
    controls[static_cast<std::size_t>(captureIndex)]->MouseDrag(x, y, dx, dy, keys);
}

void IEditorGraphics::HandleDoubleClick(int x, int y, const IMouseKeys& keys)
{
    // A double-click is a press, and holds no capture.
    if (captureIndex >= 0) return;
    mouseX = mouseY = -1;
    const int i = ControlAt(x, y);
    if (i < 0) return;
    controls[static_cast<std::size_t>(i)]->DoubleClick(x, y, keys);
}

void IEditorGraphics::HandleWheel(int x, int y, const IMouseKeys& keys, int steps)
{
    // Wheel and key events take no capture of their own but still follow one that exists.
    const int i = ControlAt(x, y);
    if (i >= 0) controls[static_cast<std::size_t>(i)]->Wheel(x, y, keys, steps);
}

void IEditorGraphics::HandleKey(int x, int y, int key)
{
    const int i = ControlAt(x, y);
    if (i >= 0) controls[static_cast<std::size_t>(i)]->KeyDown(x, y, key);
}

void IEditorGraphics::Tick()
{
    // A Refresh, Cancel or Commit tick serves the box and returns before any drawing; drawing
    // resumes on the next tick.
    if (entryControl) {
        switch (entryState) {
        case IEntryState::Refresh: {
            char text[IParameter::TextSize] = {};
            CurrentValueText(*entryParameter, text, static_cast<int>(sizeof text));
            // Going back to Idle makes each Refresh request rewrite the text once.
            entryState = IEntryState::Idle;
            ShowValueEntryText(text);
            return;
        }
        case IEntryState::Cancel: CloseValueEntry(); return;
        case IEntryState::Commit: CommitValueEntry(); return;
        case IEntryState::Idle:
        case IEntryState::Typing: break;
        }
    }
    IRectangle area;
    if (!CollectDirtyArea(area)) return;
    RedrawArea(area);
    // The box shows the new value too, unless the user is typing.
    if (entryControl && entryState == IEntryState::Idle) entryState = IEntryState::Refresh;
}

void IEditorGraphics::OpenValueEntry(IControl* control)
{
    // Only one box at a time, only for a bound control. The state is set only when the window
    // layer answers with ValueEntryOpened.
    if (!control || entryControl || control->ParamIndex() < 0 || !plugin) return;
    IParameter* parameter = plugin->Parameter(control->ParamIndex());
    if (parameter) EditParameterText(control, parameter);
}

void IEditorGraphics::ValueEntryOpened(IControl* control, IParameter* parameter)
{
    entryControl = control;
    entryParameter = parameter;
    entryState = IEntryState::Idle;
}

void IEditorGraphics::CloseValueEntry()
{
    // Closing twice is harmless: the second call finds no box.
    if (!entryControl) return;
    entryControl = nullptr;
    entryParameter = nullptr;
    entryState = IEntryState::Idle;
    DestroyValueEntryWindow();
}

void IEditorGraphics::SetValueEntryState(IEntryState state)
{
    if (entryControl) entryState = state;
}

void IEditorGraphics::CurrentValueText(const IParameter& parameter, char* out, int outSize) const
{
    if (!out || outSize <= 0) return;
    if (!plugin) {
        parameter.FormatForHost(parameter.value, false, out, static_cast<std::size_t>(outSize));
        return;
    }
    IEffectLock::Scope hold(plugin->Lock());
    parameter.FormatForHost(parameter.value, false, out, static_cast<std::size_t>(outSize));
}

void IEditorGraphics::ReadValueEntryText(char* out, int outSize)
{
    // Without a window layer the box reads as empty text.
    if (out && outSize > 0) out[0] = '\0';
}

void IEditorGraphics::CommitValueEntry()
{
    char text[IParameter::TextSize] = {};
    ReadValueEntryText(text, static_cast<int>(sizeof text));
    text[sizeof text - 1] = '\0';
    // Both are copied before CloseValueEntry clears them.
    IControl* control = entryControl;
    const IParameter* parameter = entryParameter;
    CloseValueEntry();
    // Text that names no value changes nothing: a typo must not silence the amplifier.
    double v = 0.0;
    // For a parameter with named values, the text must match one of them, and the match's index
    // becomes the value. Otherwise the text is read as a number, negated when the display is, e.g.
    // 6 becomes -6, and then normalised.
    if (parameter->ValueTextCount() > 0) {
        int found = 0;
        if (!parameter->FindValueForText(text, found)) return;
        v = found;
    } else {
        if (!ReadTypedNumber(text, v)) return;
        if (parameter->NegatesDisplay()) v = -v;
    }
    control->SetValueFromUserInput(parameter->ToNormalized(v));
}

// Widths and heights are held in panel units and given out in device pixels at the current scale.
int IEditorGraphics::EditorWidth() const { return DeviceLength(width, scale); }
int IEditorGraphics::EditorHeight() const { return DeviceLength(height, scale); }

void IEditorGraphics::SetHostScale(double factor)
{
    // Each incoming factor is snapped to the nearest scale step before it competes in UpdateScale.
    hostScale = NearestScaleStep(factor);
    UpdateScale();
}

void IEditorGraphics::SetSystemScale(double factor)
{
    systemScale = NearestScaleStep(factor);
    UpdateScale();
}

void IEditorGraphics::SetUserScale(std::optional<double> choice)
{
    // An empty choice clears the user's pick, so the host's or system's scale applies again.
    if (choice) choice = NearestScaleStep(*choice);
    userScale = choice;
    UpdateScale();
}

void IEditorGraphics::ChooseScale(std::optional<double> choice)
{
    SetUserScale(choice);
    RememberUserScale();
}

void IEditorGraphics::UpdateScale()
{
    // The user's choice wins, then the host's, then the system's: with no user choice, a host
    // scale of 1.5 beats a system scale of 2. An unchanged scale returns at once with no resize or
    // host call.
    const double next = userScale ? *userScale : hostScale ? *hostScale : systemScale;
    if (next == scale) return;
    CloseValueEntry(); // placed and sized for the old scale
    scale = next;
    ScaleChanged();
    if (!plugin) return;
    plugin->RefreshEditorRect();
    // An open window asks its host for a frame of the new size.
    if (IsWindowOpen()) {
        // The request carries the new device size and is delivered at once rather than waiting for
        // the host.
        plugin->QueueHostCall({IHostCall::SizeWindow, EditorWidth(), static_cast<double>(EditorHeight())});
        plugin->DeliverHostCalls();
    }
}
