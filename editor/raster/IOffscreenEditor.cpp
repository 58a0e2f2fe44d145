/*
 * Implements the headless editor. Presenting succeeds and window calls do nothing. Dialogs and
 * text drawing report failure, and path queries give empty strings. Images are decoded from the
 * stored module's resources. Size and scale changes pass the panel size to ResizeSurface.
 */
#include "IOffscreenEditor.h"
#include "ImageResources.h"

namespace {
void ClearText(char* out, int outSize)
{
    // Only the terminator is written, and a null or zero-sized buffer is left as it is.
    if (out && outSize > 0) out[0] = '\0';
}
} // namespace

IOffscreenEditor::IOffscreenEditor(IEffectBase* plugin, int width, int height, int frameRate, void* m)
    : IGraphicsRaster(plugin, width, height, frameRate), module(m)
{}

bool IOffscreenEditor::PresentArea(const IRectangle&) { return true; }

bool IOffscreenEditor::WriteText(const ITextStyle&, const char*, const IRectangle&) { return false; }

void IOffscreenEditor::ChangeSize(int w, int h)
{
    // The core takes the new size first, then the surface follows with the same panel size.
    IGraphicsRaster::ChangeSize(w, h);
    ResizeSurface(w, h);
}

void IOffscreenEditor::ScaleChanged()
{
    // Controls are marked dirty whether or not ResizeSurface reports a change, so the whole panel
    // is drawn again at the new scale.
    ResizeSurface(Width(), Height());
    MarkAllControlsDirty();
}

void IOffscreenEditor::EditParameterText(IControl*, IParameter*) {}

void IOffscreenEditor::HostDirectory(char* out, int outSize) { ClearText(out, outSize); }

void IOffscreenEditor::PluginDirectory(char* out, int outSize) { ClearText(out, outSize); }

void IOffscreenEditor::AskForFile(char* out, int outSize, int, const char*) { ClearText(out, outSize); }

bool IOffscreenEditor::AskForColor(IColorARGB&, const char*) { return false; }

bool IOffscreenEditor::OpenWebPage(const char*, const char*, const char*, const char*) { return false; }

void* IOffscreenEditor::OpenEditorWindow(void*) { return nullptr; }

void IOffscreenEditor::CloseEditorWindow() {}

void* IOffscreenEditor::NativeWindow() { return nullptr; }

IPixelSurface* IOffscreenEditor::LoadResourceImage(int id, const char* name)
{
    return LoadImageResource(module, id, name);
}
