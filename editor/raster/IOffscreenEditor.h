#pragma once
#include "IGraphicsRaster.h"

// An editor without a window, for tests and tools that render the panel into
// its surface: presenting succeeds without doing anything, no window ever
// opens, dialogs are refused and text is not drawn (no fonts headless). Images
// come from the resources of the given module.
class IOffscreenEditor final : public IGraphicsRaster {
public:
    IOffscreenEditor(IEffectBase* plugin, int width, int height, int frameRate, void* module = nullptr);

    bool PresentArea(const IRectangle& area) override;
    bool WriteText(const ITextStyle& style, const char* text, const IRectangle& rect) override;
    // The core's size change, and the surface follows.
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

protected:
    void ScaleChanged() override;

public:

    void* Module() const { return module; }
    void SetModule(void* m) { module = m; }

private:
    void* module;
};
