/*
 * Draws the linked-in plug-in's panel offscreen and saves it as a PNG. The settings are applied to
 * the plug-in first. An offscreen editor is then built from the panel description, scaled and
 * attached, and checked for its control count and for an image on every control. The about overlay
 * is turned on if asked, and everything is redrawn. The 32-bit surface is repacked into top-first
 * RGB rows for WriteRgbPng, and the size and any loaded preset are returned for the report.
 */
#include "PanelSnapshot.h"

#include "AmpPanel.h"
#include "Failure.h"
#include "IBitmapControls.h"
#include "IControl.h"
#include "IKnobControls.h"
#include "IOffscreenEditor.h"
#include "IVstEffect.h"
#include "PngFile.h"
#include "VstEntry.h"

#include <cstdint>
#include <vector>

namespace render {

// The entry point is linked into this program, so a snapshot needs no plug-in library on disk.
vsthost::EntryProc LinkedInEntry() { return &VSTPluginMain; }

SnapshotResult WritePanelSnapshot(const SnapshotRequest& request, PluginInstance& plugin)
{
    IVstEffect* effect = EffectFromRecord(plugin.Record());
    if (!effect) throw Failure("internal error: the linked-in plug-in has no effect object");
    const std::optional<int> preset = ApplySettings(plugin, request.settings);

    // The plug-in owns the editor once attached; attaching pushes every
    // parameter's value into the bound controls and creates the surface.
    auto* editor = new IOffscreenEditor(effect, AmpPanel::Width, AmpPanel::Height, AmpPanel::FrameRate);
    AmpPanel::Build(*editor);
    // The scale is set before AttachEditor, which creates the surface.
    editor->SetSystemScale(request.scale);
    effect->AttachEditor(editor);
    // AboutIndex and the image check below rely on the panel having exactly the expected controls.
    if (editor->ControlCount() != AmpPanel::ControlTotal)
        throw Failure("internal error: the panel has " + std::to_string(editor->ControlCount()) + " controls, not " +
                      std::to_string(AmpPanel::ControlTotal));
    // A missing image draws nothing, which would pass for a black panel.
    for (int i = 0; i < editor->ControlCount(); ++i) {
        const IControl* control = editor->Control(i);
        const auto* bitmap = dynamic_cast<const IBitmapControl*>(control);
        const auto* knob = dynamic_cast<const IKnobMultiControl*>(control);
        // A control that is neither a bitmap nor a knob strip yields no image and also fails the
        // check.
        const IPixelSurface* image = bitmap ? bitmap->Strip().image : knob ? knob->Strip().image : nullptr;
        if (!image) throw Failure("the panel's images are missing from this build of tarnwell-render");
    }
    // The overlay has no parameter: its value alone shows or hides it.
    if (request.about) editor->Control(AmpPanel::AboutIndex)->SetValueFromPlugin(1.0);

    const IRectangle all{0, 0, AmpPanel::Width, AmpPanel::Height};
    // Marking every control dirty makes RedrawArea draw all of them, not only the ones that
    // changed.
    editor->MarkAllControlsDirty();
    editor->RedrawArea(all);

    IPixelSurface* surface = editor->Surface();
    // The surface must exist and match the editor's size before w * h pixels are read from it.
    if (!surface || !surface->Pixels() || surface->Width() != editor->EditorWidth() ||
        surface->Height() != editor->EditorHeight())
        throw Failure("the editor has no drawing surface of " + std::to_string(editor->EditorWidth()) + " x " +
                      std::to_string(editor->EditorHeight()) + " pixels");
    const int w = surface->Width(), h = surface->Height();
    // Pixels are 0xAARRGGBB; the screen shows the colour and ignores alpha.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    for (int y = 0; y < h; ++y) {
        // A flipped surface stores the bottom row first. With h = 300, output row 0 reads surface
        // row 299.
        const int row = surface->IsFlipped() ? h - 1 - y : y;
        // RowSpan counts pixels, not bytes, because the pointer is to 32-bit values. It may exceed
        // the width.
        const std::uint32_t* p = surface->Pixels() + static_cast<std::ptrdiff_t>(row) * surface->RowSpan();
        std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 3;
        for (int x = 0; x < w; ++x) {
            // For example, 0xFF336699 gives the bytes 0x33, 0x66 and 0x99. Alpha is dropped.
            out[3 * x] = static_cast<std::uint8_t>(p[x] >> 16);
            out[3 * x + 1] = static_cast<std::uint8_t>(p[x] >> 8);
            out[3 * x + 2] = static_cast<std::uint8_t>(p[x]);
        }
    }
    WriteRgbPng(request.out, w, h, rgb, request.force);
    return {w, h, preset};
}

} // namespace render
