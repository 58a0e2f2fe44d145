#pragma once
// The sizes the editor is drawn at: 100 % to 300 % in steps of 25 %, whatever a
// system or a settings file asks for.
#include "IEditorTypes.h"

#include <optional>
#include <string>

inline constexpr double kSmallestScale = 1.0;
inline constexpr double kLargestScale = 3.0;

// The editor's size menu, in the order it lists them.
inline constexpr double kScaleChoices[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

// The 25 % step nearest to `factor`, kept within 100 % … 300 %; a factor that is
// not a finite positive number gives 1.0.
double NearestScaleStep(double factor);

// The menu's text for a choice: "150 %" for 1.5 (of the nearest step), "Follow
// the host" for no choice.
std::string ScaleChoiceLabel(std::optional<double> choice);

// Device pixels are panel units (the 100 % panel's pixels) times the scale.

// Device length of a panel length, and the device pixel holding a panel
// position: both round half up, so controls of one size stay one size.
int DeviceLength(int panelLength, double scale);
// The device rectangle a control's image fills: its corner rounded, its size
// that of the image made for the scale.
IRectangle DeviceRect(const IRectangle& panel, double scale);
// Every device pixel a panel area touches, for clipping and presenting.
IRectangle DeviceCover(const IRectangle& panel, double scale);
// The panel position of a device pixel.
int PanelCoordinate(int device, double scale);
