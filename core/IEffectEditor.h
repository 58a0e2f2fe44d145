#pragma once

// What the plug-in core and the host adapter need of an attached editor. The
// editor's graphics core implements it; the core knows nothing else about it.
class IEffectEditor {
public:
    virtual ~IEffectEditor() = default;
    virtual void ApplyParameterFromPlugin(int index, double value, bool isNormalized) = 0;
    virtual void CreateSurface() = 0;
    // The window's size in device pixels, at the editor's current scale.
    virtual int EditorWidth() const = 0;
    virtual int EditorHeight() const = 0;
    // Reads again where the scale comes from (the user's choice, the system)
    // before a host asks for the size; the editor may change its scale.
    virtual void RefreshScale() {}
    // A host announced the scale of its windows (a factor, 1 for 100 %).
    virtual void SetHostScale(double) {}
    // Returns the new child window, or null when none could be opened.
    virtual void* OpenEditorWindow(void* parentWindow) = 0;
    virtual void CloseEditorWindow() = 0;
    // The host's user-interface thread calls this regularly while the window is
    // open. Window layers without a message loop of their own (X11) do their
    // event handling and redrawing here; it runs without the plug-in's lock, so
    // drawing never holds up the audio thread.
    virtual void EditorIdle() {}
};
