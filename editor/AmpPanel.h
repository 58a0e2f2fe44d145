#pragma once
#include "IEditorTypes.h"
#include "PanelImageIds.h"

class IEditorGraphics;

// The amplifier's front panel: its images, where each control sits and which
// parameter it moves.
namespace AmpPanel {
constexpr int Width = 432;
constexpr int Height = 357;
// Zero asks the editor for its default redraw rate.
constexpr int FrameRate = 0;

// The image ids and loader names (SwitchImageId, SwitchImageName, ...) come from
// PanelImageIds.h; the frames each image holds:
constexpr int SwitchFrames = 2;
constexpr int KnobFrames = 65;
constexpr int AboutFrames = 1;

// Parameter indexes of the amplifier.
constexpr int LevelParam = 0;
constexpr int DriveParam = 1;
constexpr int LowParam = 2;
constexpr int HighParam = 3;
constexpr int ChannelParam = 4;

// Top left corners.
constexpr int SwitchX = 139;
constexpr int SwitchY = 35;
constexpr int KnobCount = 4;
inline constexpr int KnobX[KnobCount] = {177, 217, 257, 297};
constexpr int KnobY = 29;
inline constexpr int KnobParams[KnobCount] = {LevelParam, DriveParam, LowParam, HighParam};
constexpr int AboutX = 19;
constexpr int AboutY = 97;
// The maker's logo on the background, which opens the about panel.
constexpr IRectangle AboutTarget{24, 282, 54, 312};

// Control indexes in the editor's list, in drawing order.
constexpr int BackgroundIndex = 0;
constexpr int SwitchIndex = 1;
constexpr int FirstKnobIndex = 2;
constexpr int AboutIndex = 6;
constexpr int ControlTotal = 7;

// Adds the background, the channel switch, the four knobs and the about panel
// to an editor with no controls yet. The caller attaches the editor to the
// plug-in afterwards, which gives the controls their values.
void Build(IEditorGraphics& editor);
} // namespace AmpPanel
