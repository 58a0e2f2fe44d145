#pragma once
#include "IEditorTypes.h"
#include "IEffectEditor.h"

#include <optional>
#include <vector>

class IEffectBase;
class IParameter;
class IControl;

// Where an open value box stands. The window layer shows the box and tells the
// core what the user does; the core's tick acts on it.
enum class IEntryState {
    Idle,    // shows the parameter's text, rewritten when the value changes
    Typing,  // the user is typing (or has the box's focus): left alone
    Refresh, // rewrite the text from the parameter at the next tick
    Cancel,  // close at the next tick
    Commit,  // apply the text and close at the next tick
};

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
    // Where image `id` is drawn at twice the size, for scales other than 1
    // (the raster layer's business; others ignore it).
    virtual void SetDoubleSizeImage(int, int, const char*) {}
    virtual bool VerticalLine(const IColorARGB& color, int x, int yLow, int yHigh);
    virtual bool HorizontalLine(const IColorARGB& color, int y, int xLow, int xHigh);
    virtual void KeepImage(const IBitmapStrip& strip) = 0;
    virtual void DropImage(const IBitmapStrip& strip) = 0;
    virtual IPixelSurface* LoadResourceImage(int id, const char* name) = 0;

    // The editor interface the plug-in core sees: sizes in device pixels.
    int EditorWidth() const override;
    int EditorHeight() const override;
    void SetHostScale(double factor) override;

    // The scale, from 1 to 3 in steps of a quarter: the user's choice, else the
    // host's announcement, else the system's. Geometry stays in panel units;
    // only the raster and window layers work in device pixels.
    double Scale() const { return scale; }
    void SetSystemScale(double factor);
    // The user's choice from the panel's menu; none follows the host.
    void SetUserScale(std::optional<double> choice);
    std::optional<double> UserScale() const { return userScale; }
    void ApplyParameterFromPlugin(int index, double value, bool isNormalized) override;

    // Plain operations.
    int AddControl(IControl* control);
    bool CollectDirtyArea(IRectangle& area);
    // Draws the controls over `area` into the surface (DrawControls), then presents it.
    bool RedrawArea(const IRectangle& area);
    void DrawControls(const IRectangle& area);
    void MarkAllControlsDirty();
    int ControlAt(int x, int y);
    bool DrawFrame(const IBitmapStrip& strip, const IRectangle& dest, int frame, const IBlendSpec& blend);
    // A press while another button holds the mouse starts nothing; a release
    // of a button other than the one holding it ends nothing. A left press on a
    // control bound to a parameter opens that parameter's gesture (begin-edit),
    // the release of the capturing button closes it (end-edit).
    void HandleMouseDown(int x, int y, const IMouseKeys& keys, IMouseButton button = IMouseButton::Any);
    void HandleMouseUp(int x, int y, const IMouseKeys& keys, IMouseButton button = IMouseButton::Any);
    void HandleMouseDrag(int x, int y, const IMouseKeys& keys);
    void HandleDoubleClick(int x, int y, const IMouseKeys& keys);
    void HandleWheel(int x, int y, const IMouseKeys& keys, int steps);
    void HandleKey(int x, int y, int key);
    // The user picked from the scale menu (none: follow the host): applied, and
    // remembered for the user in the settings file.
    void ChooseScale(std::optional<double> choice);

    // The one place that ends what the mouse holds: the window went or lost the
    // mouse, the controls go, or the editor does. An open gesture ends for the host.
    void ReleaseMouse();

    // A control's value was changed by the user. Inside the gesture of its
    // parameter it is one more automate; otherwise it is a gesture of its own:
    // begin-edit, automate, end-edit.
    void ReportControlChange(const IControl& control, double normalized);
    int GestureParameter() const { return gestureParam; }

    // The frame tick both window layers call at the frame rate: serve the value
    // box (commit, cancel, refresh: such a tick does nothing else), else draw
    // what changed and present it.
    void Tick();

    // The value box. A control asks for it with OpenValueEntry; the window layer
    // opens its box in EditParameterText and reports it with ValueEntryOpened.
    void OpenValueEntry(IControl* control);
    void ValueEntryOpened(IControl* control, IParameter* parameter);
    void CloseValueEntry();
    bool ValueEntryIsOpen() const { return entryControl != nullptr; }
    IControl* ValueEntryControl() const { return entryControl; }
    IParameter* ValueEntryParameter() const { return entryParameter; }
    IEntryState ValueEntryState() const { return entryState; }
    void SetValueEntryState(IEntryState state);
    // The parameter's current real value as the box shows it, read under the
    // plug-in's lock (the host may be setting it from another thread).
    void CurrentValueText(const IParameter& parameter, char* out, int outSize) const;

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
    // The scale changed: the layers resize their surface and window and redraw.
    virtual void ScaleChanged() {}
    // A right click on the panel's background: the layer shows the scale menu
    // at (x, y) and answers with ChooseScale.
    virtual void OpenScaleMenu(int, int) {}
    // Keeps the user's choice for every instance (the window layers write the
    // user's settings file; an editor without a window remembers nothing).
    virtual void RememberUserScale() {}
    // The window layer's part of the value box: write a text into it, read what
    // it holds (the typed text or the list's pick), take it off the screen.
    virtual void ShowValueEntryText(const char*) {}
    virtual void ReadValueEntryText(char* out, int outSize);
    virtual void DestroyValueEntryWindow() {}

    std::vector<IControl*> controls;
    IEffectBase* plugin = nullptr;
    IRectangle drawArea;
    int width = 0;
    int height = 0;
    int frameRate = 24;
    bool hasBackground = false;
    int captureIndex = -1;
    IMouseButton captureButton = IMouseButton::Left;
    int gestureParam = -1;
    int mouseX = 0;
    int mouseY = 0;

private:
    void CommitValueEntry();
    void UpdateScale();

    double scale = 1.0;
    double systemScale = 1.0;
    std::optional<double> hostScale;
    std::optional<double> userScale;

    IControl* entryControl = nullptr;
    IParameter* entryParameter = nullptr;
    IEntryState entryState = IEntryState::Idle;
};
