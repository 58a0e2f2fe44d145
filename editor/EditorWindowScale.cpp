// What both window layers share about the scale: the user's choice is kept in
// the user's settings file, for every instance.
#include "IEditorWindow.h"
#include "UserScaleSetting.h"

void IEditorWindow::RememberUserScale() { WriteChosenScale(UserScale()); }
