/*
 * Fills an empty editor with the amplifier's panel: double-size artwork for each image, the
 * background, then the channel switch, the four knobs and the about overlay. The order of the
 * AddControl calls fixes the indexes listed in AmpPanel.h: switch 1, knobs 2 to 5, about panel 6.
 */
#include "AmpPanel.h"

#include "IBitmapControls.h"
#include "IEditorGraphics.h"
#include "IKnobControls.h"

void AmpPanel::Build(IEditorGraphics& editor)
{
    IEffectBase* plugin = editor.Plugin();
    // The artwork drawn at twice the size, for the scales other than 100 %.
    editor.SetDoubleSizeImage(BackgroundImageId, BackgroundImage2xId, BackgroundImage2xName);
    editor.SetDoubleSizeImage(SwitchImageId, SwitchImage2xId, SwitchImage2xName);
    editor.SetDoubleSizeImage(KnobImageId, KnobImage2xId, KnobImage2xName);
    editor.SetDoubleSizeImage(AboutImageId, AboutImage2xId, AboutImage2xName);
    editor.SetBackground(BackgroundImageId, BackgroundImageName);

    const IBitmapStrip switchStrip = editor.LoadStrip(SwitchImageId, SwitchImageName, SwitchFrames);
    editor.AddControl(new ISwitchControl(plugin, SwitchX, SwitchY, ChannelParam, switchStrip, {BlendAlpha, 1.0f}));

    // The four knobs share one strip.
    const IBitmapStrip knobStrip = editor.LoadStrip(KnobImageId, KnobImageName, KnobFrames);
    for (int k = 0; k < KnobCount; ++k)
        editor.AddControl(new IKnobMultiControl(plugin, KnobX[k], KnobY, KnobParams[k], knobStrip));

    const IBitmapStrip aboutStrip = editor.LoadStrip(AboutImageId, AboutImageName, AboutFrames);
    // The overlay has no parameter; its target area is the logo that opens it.
    editor.AddControl(new IBitmapOverlayControl(plugin, AboutX, AboutY, aboutStrip, AboutTarget));
}
