#pragma once
#include "IGraphicsRaster.h"

#include <memory>

// The outermost editor layer, the class the amplifier instantiates: it puts the
// editor on screen as a child of the host's window, redraws it at the frame
// rate, turns the platform's mouse and key input into the core's handlers,
// offers value entry and the small native dialogs. One header for every
// platform; CMake compiles the platform's implementation (editor/win32/ or
// editor/x11/), whose window state lives in Native.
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
