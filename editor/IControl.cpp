/*
 * Controls keep their value, flags and blend weight in atomics that both the plug-in and the
 * editor touch. A user change goes through SetValue and then MarkDirty(true), which clamps, marks
 * dirty and forwards the value to the editor or straight to the plug-in. Values from the plug-in
 * arrive through SetValueFromPlugin and are not pushed back. ISubject runs its observers once for
 * each raised change flag.
 */
#include "IControl.h"

#include "IEditorGraphics.h"
#include "IEffectBase.h"

void ISubject::AddObserver(IObserver* observer)
{
    if (observer) observers.push_back(observer);
}

void ISubject::NotifyObservers()
{
    if (observers.empty()) return;
    // The exchange clears the flag, so several changes before one call bring a single round of
    // updates.
    if (!changed.exchange(false, std::memory_order_acq_rel)) return;
    for (IObserver* observer : observers) observer->Update();
}

IControl::IControl(IEffectBase* newPlugin, const IRectangle& newArea, int newParamIndex, const IBlendSpec& blend)
    : plugin(newPlugin), area(newArea), hitArea(newArea), paramIndex(newParamIndex), blendMethod(blend.method),
      blendWeight(blend.weight)
{}

void IControl::MouseDown(int, int, const IMouseKeys& keys)
{
    if (keys.right) PromptForValue();
}

void IControl::MouseUp(int, int, const IMouseKeys&) {}
void IControl::MouseDrag(int, int, int, int, const IMouseKeys&) {}

void IControl::DoubleClick(int, int, const IMouseKeys&)
{
    const double restore = DefaultValue();
    // A negative default means the plug-in has sent no value yet, so there is nothing to restore.
    if (restore < 0.0) return;
    SetValue(restore);
    MarkDirty(true);
}

void IControl::Wheel(int, int, const IMouseKeys& keys, int steps)
{
    // One notch moves 0.01, or 0.001 with control or shift; three notches add 0.03.
    AddToValue(steps * (keys.control || keys.shift ? 0.001 : 0.01));
    MarkDirty(true);
}

void IControl::KeyDown(int, int, int) {}
void IControl::MouseOver(int, int, const IMouseKeys&) {}
void IControl::MouseOut() {}

void IControl::SetValueFromPlugin(double v)
{
    if (DefaultValue() < 0.0) {
        // The first value from the plug-in is the double-click default and is
        // drawn even when it equals the initial value.
        defaultValue.store(v, std::memory_order_relaxed);
    } else if (v == Value()) {
        return;
    }
    SetValue(v);
    // Pending before dirty: a draw pass that cleans the control between the two
    // still leaves it dirty for the next pass, which then sees the new value.
    RequestRedraw();
    MarkDirty(false);
}

void IControl::SetHidden(bool hide)
{
    hidden.store(hide, std::memory_order_relaxed);
    RequestRedraw();
    MarkDirty(false);
}

void IControl::SetGrayed(bool grey)
{
    grayed.store(grey, std::memory_order_relaxed);
    blendWeight.store(grey ? 0.25f : 1.0f, std::memory_order_relaxed);
    MarkDirty(false);
}

bool IControl::IsHit(int x, int y) const
{
    if (hitArea.IsEmpty()) return false;
    // The right and bottom edges lie outside: an area from 0 to 10 takes x from 0 to 9.
    return x >= hitArea.left && x < hitArea.right && y >= hitArea.top && y < hitArea.bottom;
}

void IControl::MarkDirty(bool pushToPlugin)
{
    // Compare-and-swap so that a clamp never overwrites a value the other thread
    // stored in the meantime.
    double v = Value();
    // A failed swap reloads v with the other thread's newer value, and the loop checks that value
    // again.
    while (v < clampLow || v > clampHigh) {
        const double clamped = v < clampLow ? clampLow : clampHigh;
        if (value.compare_exchange_weak(v, clamped, std::memory_order_relaxed)) {
            v = clamped;
            break;
        }
    }
    flags.fetch_or(DirtyFlag, std::memory_order_acq_rel);
    changed.store(true, std::memory_order_relaxed);
    // Controls without a parameter, and changes from the plug-in, stop here.
    if (!pushToPlugin || paramIndex < 0) return;
    // An attached editor takes the change; without one, it goes to the plug-in directly.
    if (editor) editor->ReportControlChange(*this, v);
    else if (plugin) plugin->SetParameterFromGUI(paramIndex, v);
}

void IControl::MarkClean()
{
    std::uint8_t old = flags.load(std::memory_order_relaxed);
    // A pending redraw turns into a dirty flag for the next pass instead of being lost; otherwise
    // both flags are cleared.
    while (!flags.compare_exchange_weak(old, (old & PendingFlag) ? DirtyFlag : 0, std::memory_order_acq_rel)) {}
}

bool IControl::IsDirty() const { return (flags.load(std::memory_order_acquire) & DirtyFlag) != 0; }

void IControl::SetValueFromUserInput(double v)
{
    // An equal value does nothing, so entering the same number again sends no change to the
    // plug-in.
    if (v == Value()) return;
    SetValue(v);
    MarkDirty(true);
    RequestRedraw();
}

void IControl::PromptForValue()
{
    if (paramIndex < 0) return;
    if (editor) editor->OpenValueEntry(this);
    RequestRedraw();
}
