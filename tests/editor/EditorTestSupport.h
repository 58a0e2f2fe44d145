/*
 * Test doubles for the editor tests, which all cooperate through public fields that tests read and
 * clear. RecordingEditor hands out MemorySurface images from LoadStrip, creating one per id and
 * keeping it in `images` for the editor's lifetime, sized from `imageSizes` or from a default.
 * Every blit, line, presented area and text-entry request is appended to a vector, and
 * `presentResult` and `blitResult` let a test make those calls report failure. PanelTestEffect is
 * built with five parameter slots and then given the amplifier's definitions. It logs edit
 * gestures as texts such as "begin 4", which HostEvents returns for checks like EditBracketFault.
 */
#pragma once
// Stand-ins for the editor tests: an in-memory pixel surface, an editor that
// records what the graphics core asks of the drawing and window layers, and a
// plug-in with the amplifier's five parameters that records the edit gestures.

#include "IEditorGraphics.h"
#include "AmpPanel.h"
#include "IPixelSurface.h"
#include "TestEffect.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Rows are packed with no padding, so RowSpan equals Width and pixel (x, y) sits at index y *
// width + x.
class MemorySurface : public IPixelSurface {
public:
    // Widening to size_t before the multiply keeps width times height from overflowing int; a 432
    // x 357 surface gets 154224 pixels, all zero.
    MemorySurface(int w, int h) : w(w), h(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}

    std::uint32_t* Pixels() override { return pixels.data(); }
    int Width() const override { return w; }
    int Height() const override { return h; }
    int RowSpan() const override { return w; }
    bool IsFlipped() const override { return false; }
    // Returns false and keeps the pixels when the size is unchanged; otherwise the old content is
    // dropped and every pixel zeroed, so the caller must redraw.
    bool Resize(int newW, int newH) override
    {
        if (newW == w && newH == h) return false;
        w = newW;
        h = newH;
        pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        return true;
    }
    void* DeviceContext() override { return nullptr; }

private:
    int w;
    int h;
    std::vector<std::uint32_t> pixels;
};

// Keeps a log of each drawing and window request in public vectors instead of drawing, and never
// opens a native window.
class RecordingEditor : public IEditorGraphics {
public:
    // One BlitImage call; `blend` holds {-1, -1.0f} when the caller passed no blend, so tests can
    // tell "none" from a real spec.
    struct Blit {
        IBitmapStrip strip;
        IRectangle dest;
        int srcX;
        int srcY;
        IBlendSpec blend;
    };
    // One LoadStrip call, logged again on each repeat of an id even though the image itself is
    // reused.
    struct Load {
        int id;
        std::string name;
        int frames;
    };
    struct Line {
        float x1, y1, x2, y2;
        IBlendSpec blend;
        bool antialias;
    };
    struct TextEntry {
        IControl* control;
        IParameter* parameter;
    };

    // The defaults match the amplifier background's size; `rate` is passed to the base unchanged.
    RecordingEditor(IEffectBase* plugin, int w = 432, int h = 357, int rate = 0) : IEditorGraphics(plugin, w, h, rate)
    {
        // Full image sizes of the amplifier's resources; other ids get 30 x 30 per frame.
        imageSizes[AmpPanel::SwitchImageId] = {30, 60};
        // 2340 is 65 frames of 36 pixels each, and the switch's 60 above is 2 frames of 30, so a
        // frame's top row is (frame - 1) times the strip's width.
        imageSizes[AmpPanel::KnobImageId] = {36, 2340};
        imageSizes[AmpPanel::BackgroundImageId] = {432, 357};
        imageSizes[AmpPanel::AboutImageId] = {391, 221};
    }

    // Only counts the request; no surface is made.
    void CreateSurface() override { ++surfacesCreated; }
    // Every area is logged whether or not the test has set the result to fail.
    bool PresentArea(const IRectangle& area) override
    {
        presented.push_back(area);
        return presentResult;
    }
    bool BlitImage(const IBitmapStrip& strip, const IRectangle& dest, int srcX, int srcY,
                   const IBlendSpec* blend) override
    {
        // A null blend is stored as the {-1, -1.0f} marker rather than copied.
        blits.push_back({strip, dest, srcX, srcY, blend ? *blend : IBlendSpec{-1, -1.0f}});
        return blitResult;
    }
    // The drawing calls that are not recorded all report failure, and ReadPixel and SurfacePixels
    // give an empty colour and null.
    bool BlitRotated(const IBitmapStrip&, int, int, double, int, const IBlendSpec*) override { return false; }
    bool BlitRotatedMask(const IBitmapStrip&, const IBitmapStrip&, const IBitmapStrip&, int, int, double,
                         const IBlendSpec*) override
    {
        return false;
    }
    bool PlotPoint(const IColorARGB&, float, float, const IBlendSpec*) override { return false; }
    bool SetPixel(const IColorARGB&, int, int) override { return false; }
    // Unlike blits, stroked lines always succeed; `blitResult` does not apply to them.
    bool StrokeLine(const IColorARGB&, float x1, float y1, float x2, float y2, const IBlendSpec* blend,
                    bool antialias) override
    {
        lines.push_back({x1, y1, x2, y2, blend ? *blend : IBlendSpec{-1, -1.0f}, antialias});
        return true;
    }
    bool StrokeArc(const IColorARGB&, float, float, float, float, float, const IBlendSpec*, bool) override
    {
        return false;
    }
    bool StrokeCircle(const IColorARGB&, float, float, float, const IBlendSpec*, bool) override { return false; }
    bool FillArea(const IColorARGB&, const IRectangle&, const IBlendSpec*) override { return false; }
    bool WriteText(const ITextStyle&, const char*, const IRectangle&) override { return false; }
    IColorARGB ReadPixel(int, int) override { return {}; }
    std::uint32_t* SurfacePixels() override { return nullptr; }
    // Records the request and, for a real parameter, opens a box holding `typed`.
    void EditParameterText(IControl* control, IParameter* parameter) override
    {
        textEntries.push_back({control, parameter});
        // The request is logged even when the control or the parameter is null; only the
        // value-entry step is skipped then.
        if (control && parameter) ValueEntryOpened(control, parameter);
    }
    // Writes an empty string when the buffer has room and leaves a null or zero-size buffer alone;
    // the next two behave the same way.
    void HostDirectory(char* out, int outSize) override { if (out && outSize > 0) out[0] = '\0'; }
    void PluginDirectory(char* out, int outSize) override { if (out && outSize > 0) out[0] = '\0'; }
    void AskForFile(char* out, int outSize, int, const char*) override { if (out && outSize > 0) out[0] = '\0'; }
    bool AskForColor(IColorARGB&, const char*) override { return false; }
    bool OpenWebPage(const char*, const char*, const char*, const char*) override { return false; }
    void* OpenEditorWindow(void*) override { return nullptr; }
    void CloseEditorWindow() override {}
    void* NativeWindow() override { return nullptr; }
    // The first load of an id fixes the image size; a later load with a different frame count gets
    // the same surface back, with only `frames` changed in the returned strip.
    IBitmapStrip LoadStrip(int id, const char* name, int frames) override
    {
        loads.push_back({id, name ? name : "", frames});
        // operator[] inserts an empty pointer the first time an id is seen, which the null check
        // below fills in.
        auto& image = images[id];
        if (!image) {
            // An unknown id gets 30 pixels per frame, e.g. 3 frames give a 30 x 90 image.
            auto size = imageSizes.count(id) ? imageSizes[id] : std::pair<int, int>{30, 30 * frames};
            image = std::make_unique<MemorySurface>(size.first, size.second);
        }
        // The strip points at the surface owned by `images`, so it stays valid until the editor is
        // destroyed.
        return {image.get(), image->Width(), image->Height(), frames};
    }
    // Scaled and cropped copies return the input strip, so no image ever changes size or gains a
    // second surface.
    IBitmapStrip ScaledCopy(const IBitmapStrip& strip, int, int) override { return strip; }
    IBitmapStrip CroppedCopy(const IBitmapStrip& strip, const IRectangle&) override { return strip; }
    // Keep and drop do nothing; cached images are freed only with the editor.
    void KeepImage(const IBitmapStrip&) override {}
    void DropImage(const IBitmapStrip&) override {}
    IPixelSurface* LoadResourceImage(int, const char*) override { return nullptr; }

protected:
    void ShowValueEntryText(const char* text) override { shownTexts.emplace_back(text); }
    void ReadValueEntryText(char* out, int outSize) override
    {
        // snprintf cuts `typed` to outSize - 1 characters and terminates the result, so a long
        // entry arrives truncated.
        std::snprintf(out, static_cast<std::size_t>(outSize), "%s", typed.c_str());
    }
    void DestroyValueEntryWindow() override { ++boxesDestroyed; }
    void ScaleChanged() override { scalesSeen.push_back(Scale()); }
    void OpenScaleMenu(int x, int y) override { scaleMenus.push_back({x, y}); }
    // The user scale is stored as it is, including an empty optional when none was chosen.
    void RememberUserScale() override { remembered.push_back(UserScale()); }

public:

    // Blits made for one control's area, in order.
    std::vector<Blit> BlitsAt(const IRectangle& area) const
    {
        // Matching is on exact equality of the destination, so a blit over a larger or shifted
        // area is not returned.
        std::vector<Blit> found;
        for (const Blit& b : blits)
            if (b.dest == area) found.push_back(b);
        return found;
    }

    // Tests may add or change entries, but only before the first load of that id, since later
    // loads reuse the stored image.
    std::map<int, std::pair<int, int>> imageSizes;
    std::map<int, std::unique_ptr<MemorySurface>> images;
    std::vector<Load> loads;
    std::vector<Blit> blits;
    std::vector<IRectangle> presented;
    std::vector<Line> lines;
    std::vector<TextEntry> textEntries;
    std::string typed;                 // what the open box holds when the core reads it
    std::vector<std::string> shownTexts; // what the core wrote into the box
    int boxesDestroyed = 0;
    std::vector<double> scalesSeen;                 // each new scale
    std::vector<std::pair<int, int>> scaleMenus;    // where the scale menu was asked for
    std::vector<std::optional<double>> remembered;  // choices kept for the user
    // Counts CreateSurface calls; no surface exists behind them.
    int surfacesCreated = 0;
    // Both results default to success; set either to false to make the matching calls fail.
    bool presentResult = true;
    bool blitResult = true;
};

// The amplifier's parameters: four knobs at 0.5 in 0..1 and the Channel switch
// ("Clean", "Dirty") at Dirty.
inline TestEffectSetup AmpParameterSetup()
{
    // Five slots: indices 0 to 3 for the knobs and 4 for the Channel switch, filled in by
    // DefineAmpParameters.
    TestEffectSetup s;
    s.parameters = 5;
    return s;
}
// Expects all five slots to exist; knobs step by 0.001 with no unit text.
inline void DefineAmpParameters(IEffectBase& plugin)
{
    const char* knobNames[] = {"Level", "Drive", "Low", "High"};
    for (int i = 0; i < 4; ++i) plugin.Parameter(i)->DefineContinuous(knobNames[i], 0.5, 0.0, 1.0, 0.001, "");
    IParameter* channel = plugin.Parameter(4);
    // Default state 1 of 2, so the switch starts at Dirty, which is normalized 1.0.
    channel->DefineEnumerated("Channel", 1, 2);
    channel->AddValueText(0, "Clean");
    channel->AddValueText(1, "Dirty");
}

// A plug-in with the amplifier's parameters that logs the edit gestures too.
class PanelTestEffect : public TestEffect {
public:
    // The parameters are defined in the body because the base must first be built with its five
    // slots.
    PanelTestEffect() : TestEffect(AmpParameterSetup()) { DefineAmpParameters(*this); }

    // Both edit hooks return 0 and write texts in the "begin N" / "end N" form that
    // EditBracketFault reads.
    std::intptr_t HostBeginEdit(int index) override
    {
        events.push_back("begin " + std::to_string(index));
        return 0;
    }
    std::intptr_t HostEndEdit(int index) override
    {
        events.push_back("end " + std::to_string(index));
        return 0;
    }
    // "refresh rect" has no index after its first word, so EditBracketFault skips it.
    void RefreshEditorRect() override { events.push_back("refresh rect"); }

    // The gestures and reports the host saw, without the parameter-changed calls.
    std::vector<std::string> HostEvents() const
    {
        std::vector<std::string> seen;
        for (const std::string& e : events)
            if (e.rfind("changed", 0) != 0) seen.push_back(e);
        return seen;
    }
    // Gives -1 when nothing has been automated, a value no normalized parameter takes.
    double LastAutomated() const { return automations.empty() ? -1.0 : automations.back().normalized; }
};

// LeftWithShift and LeftWithControl differ from LeftButton only in the third and fourth flags, and
// RightButton only in the first two.
inline IMouseKeys LeftButton() { return {true, false, false, false, false}; }
inline IMouseKeys RightButton() { return {false, true, false, false, false}; }
inline IMouseKeys LeftWithControl() { return {true, false, false, true, false}; }
inline IMouseKeys LeftWithShift() { return {true, false, true, false, false}; }
