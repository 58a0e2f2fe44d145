#pragma once
#include "IGraphicsRaster.h"

#include <memory>

// The outermost editor layer, the class the amplifier instantiates: it puts the
// editor on screen as a child of the host's window, redraws it at the frame
// rate, turns the platform's mouse and key input into the core's handlers,
// offers value entry and the small native dialogs. One header for every
// platform; CMake compiles the platform's implementation (editor/win32/ or
// editor/x11/, files named Window*<Platform>.cpp), whose window state lives in
// Native.
//
// What every window layer does:
// - Threads. All window work happens on the host's user-interface thread:
//   OpenEditorWindow, CloseEditorWindow and EditorIdle come from the host's
//   editor calls, the window's messages from that thread's message loop.
//   Nothing is drawn or presented on the audio thread, and no window call is
//   made while holding the plug-in's lock.
// - The tick. The layer calls the core's Tick() at the frame rate (a timer of
//   the window, or EditorIdle measuring time), on average FrameRate() times a
//   second, also while the value box is open. The tick draws into the surface
//   and calls PresentArea.
// - PresentArea copies an area of the surface to the window at any time the
//   window exists, inside or outside a paint; with no window it returns false.
//   A paint or expose request of the window system is answered from the
//   surface, whatever the value box is doing.
// - Scale. The core's geometry is in panel units. The layer's window, its
//   surface (through the raster layer) and its value box are in device pixels:
//   panel units times Scale(). It converts every pointer position to panel
//   units (PanelCoordinate) and every area it presents to device pixels
//   (DeviceCover); it reads the system's scale and the user's choice when it
//   opens and in RefreshScale, and in ScaleChanged resizes its window (and the
//   host's inner frames) to the new size.
// - Input. Presses and releases go to HandleMouseDown/HandleMouseUp with the
//   button; the core decides which press holds the mouse. Wheel steps are whole
//   notches, finer deltas added up until they make one.
// - The value box: EditParameterText opens it and reports ValueEntryOpened; the
//   layer sets the entry state from what the user does (Typing, Commit,
//   Cancel) and implements Show/Read/DestroyValueEntry*. On Linux it takes the
//   keyboard focus while it is open, since hosts pass no keys on.
// - When the window goes, whether the host closes the editor, destroys its own
//   window, opens the editor again or another window takes the mouse, the layer
//   calls ReleaseMouse (which ends an open gesture for the host) and closes the
//   value box before forgetting the window. Errors of a window that is already
//   gone fail the operation, never the host.
class IEditorWindow : public IGraphicsRaster {
public:
    IEditorWindow(IEffectBase* plugin, int width, int height, int frameRate);
    ~IEditorWindow() override;

    bool PresentArea(const IRectangle& area) override;
    bool WriteText(const ITextStyle& style, const char* text, const IRectangle& rect) override;
    void ChangeSize(int w, int h) override;
    void EditParameterText(IControl* control, IParameter* parameter) override;
    void HostDirectory(char* out, int outSize) override;
    void PluginDirectory(char* out, int outSize) override;
    void AskForFile(char* out, int outSize, int action, const char* directory) override;
    bool AskForColor(IColorARGB& color, const char* title) override;
    bool OpenWebPage(const char* url, const char* title, const char* confirmation, const char* error) override;
    void* OpenEditorWindow(void* parentWindow) override;
    void CloseEditorWindow() override;
    void* NativeWindow() override;
    IPixelSurface* LoadResourceImage(int id, const char* name) override;
    void EditorIdle() override;

    void RefreshScale() override;

protected:
    void ScaleChanged() override;
    void OpenScaleMenu(int x, int y) override;
    void RememberUserScale() override;
    void ShowValueEntryText(const char* text) override;
    void ReadValueEntryText(char* out, int outSize) override;
    void DestroyValueEntryWindow() override;

public:

    // The library's module, where the image resources live; the amplifier sets
    // it right after construction.
    void SetModuleHandle(void* module) { moduleHandle = module; }
    void* ModuleHandle() const { return moduleHandle; }
    // The module handle the library stored when it was loaded (null where the
    // platform has none).
    static void* LibraryModule();
    // Called by the library's load-time entry where the platform has one.
    static void SetLibraryModule(void* module);

    // The platform's window state, for the platform's own sources and tests.
    struct Native;
    Native* NativeState() const { return native.get(); }

private:
    void* moduleHandle = nullptr;
    std::unique_ptr<Native> native;
};
