#pragma once
#include "IEditorTypes.h"

#include <atomic>
#include <cstdint>
#include <vector>

class IEffectBase;
class IEditorGraphics;

// Anything that wants to hear when a control changed.
class IObserver {
public:
    virtual ~IObserver() = default;
    virtual void Update() = 0;
};

// A control's change notification. The observers are not owned; this editor
// attaches none, but the draw loop still asks every control to notify.
class ISubject {
public:
    ISubject() = default;
    virtual ~ISubject() = default;
    ISubject(const ISubject&) = delete;
    ISubject& operator=(const ISubject&) = delete;

    void AddObserver(IObserver* observer);
    // Calls every observer once if something changed since the last call.
    void NotifyObservers();

protected:
    // Set from the host's automation thread as well as the window's thread.
    std::atomic<bool> changed{false};

private:
    std::vector<IObserver*> observers;
};

// One object of the panel: an area of the editor, a normalised value, an
// optional parameter binding and the way it is drawn.
//
// The host's automation thread changes bound controls (SetValueFromPlugin,
// under the plug-in's lock) while the window's thread draws them and handles
// the mouse without any lock, so every field both threads touch is atomic.
// The dirty and redraw-pending flags share one word: clearing them after a draw
// and raising them from the host are single read-modify-writes, so a value the
// host sets while a draw is running always gets drawn on a following tick.
class IControl : public ISubject {
public:
    IControl(IEffectBase* plugin, const IRectangle& area, int paramIndex, const IBlendSpec& blend);

    // Virtual operations, in their table order.
    virtual void MouseDown(int x, int y, const IMouseKeys& keys);
    virtual void MouseUp(int x, int y, const IMouseKeys& keys);
    virtual void MouseDrag(int x, int y, int dx, int dy, const IMouseKeys& keys);
    virtual void DoubleClick(int x, int y, const IMouseKeys& keys);
    virtual void Wheel(int x, int y, const IMouseKeys& keys, int steps);
    virtual void KeyDown(int x, int y, int key);
    virtual void MouseOver(int x, int y, const IMouseKeys& keys);
    virtual void MouseOut();
    virtual bool Draw(IEditorGraphics& editor) = 0;
    virtual void SetValueFromPlugin(double v);
    virtual void SetHidden(bool hide);
    virtual void SetGrayed(bool grey);
    virtual bool IsHit(int x, int y) const;
    // Clamps the value, marks the control for drawing and, when asked, reports
    // the value as the user's change (to the editor, which brackets it for the host).
    virtual void MarkDirty(bool pushToPlugin);
    // Ends a draw pass: the control stays dirty for one more pass only if a
    // redraw was pending.
    virtual void MarkClean();
    virtual bool IsDirty() const;

    // The text-entry box's way to set a value.
    void SetValueFromUserInput(double v);
    // Opens the window layer's text entry for the bound parameter.
    void PromptForValue();

    // The editor the control was added to: it hears every change the user makes.
    void AttachToEditor(IEditorGraphics* newEditor) { editor = newEditor; }
    IEditorGraphics* Editor() const { return editor; }
    IEffectBase* Plugin() const { return plugin; }
    const IRectangle& Area() const { return area; }
    const IRectangle& HitArea() const { return hitArea; }
    int ParamIndex() const { return paramIndex; }
    double Value() const { return value.load(std::memory_order_relaxed); }
    // Negative until the first value from the plug-in arrived.
    double DefaultValue() const { return defaultValue.load(std::memory_order_relaxed); }
    double ClampLow() const { return clampLow; }
    double ClampHigh() const { return clampHigh; }
    bool IsHidden() const { return hidden.load(std::memory_order_relaxed); }
    bool IsGrayed() const { return grayed.load(std::memory_order_relaxed); }
    bool RedrawPending() const { return (flags.load(std::memory_order_acquire) & PendingFlag) != 0; }
    IBlendSpec Blend() const { return {blendMethod, blendWeight.load(std::memory_order_relaxed)}; }

protected:
    void SetValue(double v) { value.store(v, std::memory_order_relaxed); }
    void AddToValue(double delta) { value.fetch_add(delta, std::memory_order_relaxed); }
    void SetHitArea(const IRectangle& r) { hitArea = r; }
    void RequestRedraw() { flags.fetch_or(PendingFlag, std::memory_order_acq_rel); }

private:
    static constexpr std::uint8_t DirtyFlag = 1;
    static constexpr std::uint8_t PendingFlag = 2;

    IEffectBase* const plugin;
    IEditorGraphics* editor = nullptr;
    const IRectangle area;
    IRectangle hitArea;
    const int paramIndex;
    std::atomic<double> value{0.0};
    std::atomic<double> defaultValue{-1.0};
    const double clampLow = 0.0;
    const double clampHigh = 1.0;
    std::atomic<std::uint8_t> flags{DirtyFlag};
    std::atomic<bool> hidden{false};
    std::atomic<bool> grayed{false};
    const int blendMethod;
    std::atomic<float> blendWeight;
};
