#pragma once
#include "IEditorTypes.h"
#include "IEffectEditor.h"

#include <vector>

class IEffectBase;
class IParameter;
class IControl;

// The host-neutral core of the editor: the control list (index 0 the
// background once set), binding of controls to parameters, dirty tracking, the
// draw pass and mouse and key routing. The drawing and window operations are
// declared here and implemented by the raster layer and the window layer.
class IEditorGraphics : public IEffectEditor {
public:
    IEditorGraphics(IEffectBase* plugin, int width, int height, int frameRate);
    ~IEditorGraphics() override;
    IEditorGraphics(const IEditorGraphics&) = delete;
    IEditorGraphics& operator=(const IEditorGraphics&) = delete;

    // Virtual operations, in their table order.
    void CreateSurface() override = 0;
    virtual bool PresentArea(const IRectangle& area) = 0;
    virtual bool BlitImage(const IBitmapStrip& strip, const IRectangle& dest, int srcX, int srcY,
                           const IBlendSpec* blend) = 0;
    virtual bool BlitRotated(const IBitmapStrip& strip, int cx, int cy, double angle, int yOffsetZeroDeg,
                             const IBlendSpec* blend) = 0;
    virtual bool BlitRotatedMask(const IBitmapStrip& base, const IBitmapStrip& mask, const IBitmapStrip& top, int x,
                                 int y, double angle, const IBlendSpec* blend) = 0;
    virtual bool PlotPoint(const IColorARGB& color, float x, float y, const IBlendSpec* blend) = 0;
    virtual bool SetPixel(const IColorARGB& color, int x, int y) = 0;
    virtual bool StrokeLine(const IColorARGB& color, float x1, float y1, float x2, float y2,
                            const IBlendSpec* blend, bool antialias) = 0;
    virtual bool StrokeArc(const IColorARGB& color, float cx, float cy, float r, float startAngle, float endAngle,
                           const IBlendSpec* blend, bool antialias) = 0;
    virtual bool StrokeCircle(const IColorARGB& color, float cx, float cy, float r, const IBlendSpec* blend,
                              bool antialias) = 0;
    virtual bool FillArea(const IColorARGB& color, const IRectangle& rect, const IBlendSpec* blend) = 0;
    virtual bool WriteText(const ITextStyle& style, const char* text, const IRectangle& rect) = 0;
    virtual IColorARGB ReadPixel(int x, int y) = 0;
    virtual std::uint32_t* SurfacePixels() = 0;
    virtual void ChangeSize(int w, int h);
    virtual bool IsWindowOpen() { return NativeWindow() != nullptr; }
    virtual void EditParameterText(IControl* control, IParameter* parameter) = 0;
    // Folder texts end with the separator; empty when unknown. outSize bytes at most.
    virtual void HostDirectory(char* out, int outSize) = 0;
    virtual void PluginDirectory(char* out, int outSize) = 0;
    virtual void AskForFile(char* out, int outSize, int action, const char* directory) = 0;
    virtual bool AskForColor(IColorARGB& color, const char* title) = 0;
    virtual bool OpenWebPage(const char* url, const char* title, const char* confirmation, const char* error) = 0;
    void* OpenEditorWindow(void* parentWindow) override = 0;
    void CloseEditorWindow() override = 0;
    virtual void* NativeWindow() = 0;
    virtual IBitmapStrip LoadStrip(int id, const char* name, int frames) = 0;
    virtual IBitmapStrip ScaledCopy(const IBitmapStrip& strip, int w, int h) = 0;
    virtual IBitmapStrip CroppedCopy(const IBitmapStrip& strip, const IRectangle& rect) = 0;
    virtual void SetBackground(int id, const char* name);
    virtual bool VerticalLine(const IColorARGB& color, int x, int yLow, int yHigh);
    virtual bool HorizontalLine(const IColorARGB& color, int y, int xLow, int xHigh);
    virtual void KeepImage(const IBitmapStrip& strip) = 0;
    virtual void DropImage(const IBitmapStrip& strip) = 0;
    virtual IPixelSurface* LoadResourceImage(int id, const char* name) = 0;

    // The editor interface the plug-in core sees.
    int EditorWidth() const override { return width; }
    int EditorHeight() const override { return height; }
    void ApplyParameterFromPlugin(int index, double value, bool isNormalized) override;

    // Plain operations.
    int AddControl(IControl* control);
    bool CollectDirtyArea(IRectangle& area);
    bool RedrawArea(const IRectangle& area);
    void MarkAllControlsDirty();
    int ControlAt(int x, int y);
    bool DrawFrame(const IBitmapStrip& strip, const IRectangle& dest, int frame, const IBlendSpec& blend);
    void HandleMouseDown(int x, int y, const IMouseKeys& keys);
    void HandleMouseUp(int x, int y, const IMouseKeys& keys);
    void HandleMouseDrag(int x, int y, const IMouseKeys& keys);
    void HandleDoubleClick(int x, int y, const IMouseKeys& keys);
    void HandleWheel(int x, int y, const IMouseKeys& keys, int steps);
    void HandleKey(int x, int y, int key);

    int ControlCount() const { return static_cast<int>(controls.size()); }
    IControl* Control(int index) const;
    IEffectBase* Plugin() const { return plugin; }
    int Width() const { return width; }
    int Height() const { return height; }
    int FrameRate() const { return frameRate; }
    const IRectangle& DrawArea() const { return drawArea; }
    int CaptureIndex() const { return captureIndex; }

protected:
    void DeleteControls();

    std::vector<IControl*> controls;
    IEffectBase* plugin = nullptr;
    IRectangle drawArea;
    int width = 0;
    int height = 0;
    int frameRate = 24;
    int captureIndex = -1;
    int mouseX = 0;
    int mouseY = 0;
};
