#pragma once
// The X11 window layer's own state and the helpers its sources share. Only the
// sources of editor/x11/ include this header.
#include "IEditorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class IControl;
class IParameter;

// The value-entry field's window and contents; the core keeps its state. A
// field shows the parameter's text, selected, until the user types; Enter and
// Escape (or a right click) are applied by the core's next tick.
struct ValueEntry {
    Window window = 0;
    IRectangle area;       // where the field sits in the editor
    bool isList = false;   // the list of value texts instead of a text field
    std::string text;      // the field's text
    bool textSelected = false;
    std::vector<std::string> items; // the list's entries, value i at index i
    int selected = -1;     // the list's highlighted entry
    int rowHeight = 0;
    // The keyboard focus the field took, to be given back when it closes: hosts
    // do not pass key presses on to a plug-in's window.
    bool tookFocus = false;
    Window focusBefore = 0;
    int revertBefore = RevertToParent;
};

struct IEditorWindow::Native {
    Display* display = nullptr;
    Window window = 0;
    Window parent = 0;
    Colormap colormap = 0; // ours only when the window has a visual other than its parent's
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XFontStruct* uiFont = nullptr; // the value-entry font
    bool ownsUiFont = false;

    // The surface as an XImage, remade when the surface's memory or shape changes.
    XImage* image = nullptr;
    const std::uint32_t* imagePixels = nullptr;
    int imageSpan = 0;
    int imageHeight = 0;

    std::chrono::steady_clock::time_point lastTick;
    std::chrono::steady_clock::duration tickPeriod = std::chrono::milliseconds(41);
    IRectangle exposed; // waiting to be shown from the surface

    // Mouse: the core knows which press holds the mouse; a press it did not see
    // (it went to the value entry) has its release swallowed here.
    bool swallowed[2] = {false, false};
    Time lastLeftPress = 0;
    int lastLeftX = 0;
    int lastLeftY = 0;
    bool lastLeftWasDouble = true; // no earlier press to pair with

    ValueEntry entry;
    // The scale menu of a right click on the background: a list like the value
    // list's, whose pick goes to ChooseScale.
    ValueEntry menu;
    std::vector<std::optional<double>> menuChoices;
    // The window's size as made, in device pixels, and whether the system's
    // scale was read before any window opened.
    int windowWidth = 0;
    int windowHeight = 0;
    bool systemScaleKnown = false;

    // WriteText: the first style asked for picks the font for good.
    XFontStruct* textFont = nullptr;
    GC textGc = nullptr;
    IColorARGB textColor{255, 0, 0, 0};
    bool textStyleChosen = false;
    ITextStyle textStyle;

    std::vector<pid_t> launched; // web-page openers not yet reaped
};

namespace x11 {
// Double-click rule: a second left press within this time (server time, ms)
// and this distance of the first.
constexpr Time DoubleClickTime = 400;
constexpr int DoubleClickDistance = 4;

// The editor's key code for a key symbol, or -1 when the key has none: space 0,
// arrows up, down, left, right 1 to 4, digits 5 to 14, letters 15 to 40.
int KeyCodeForSymbol(KeySym symbol);

// Button and modifier state for a pointer event. The X state is taken before the
// event, so the button of a press is added and that of a release removed.
IMouseKeys MouseKeysFor(unsigned int state, unsigned int button, bool isPress);

// Errors on the display are counted instead of reaching the process-wide
// handler, which would end the host: every error of this connection, whenever
// Xlib reads it. Install right after opening the display.
bool TrapErrors(Display* display);
void ReleaseErrorTrap(Display* display);
unsigned long ErrorCount(Display* display);

// The value-entry field or list (ValueEntryX11.cpp).
bool CreateValueEntry(IEditorWindow::Native& n, const IControl& control, const IParameter& parameter,
                      const std::string& current, double scale);
void DestroyValueEntry(IEditorWindow::Native& n);
void DrawValueEntry(IEditorWindow::Native& n);
void DrawList(IEditorWindow::Native& n, const ValueEntry& list);
// A left press at (x, y) of the field: the list's pick commits.
void ClickValueEntry(IEditorWindow& editor, IEditorWindow::Native& n, int x, int y);
// The pointer over a list (the value list or the scale menu) highlights its row.
void HoverValueEntry(IEditorWindow::Native& n, ValueEntry& list, int x, int y);
void TypeIntoValueEntry(IEditorWindow& editor, IEditorWindow::Native& n, XKeyEvent& e);

// The scale menu, at panel position (x, y).
void OpenScaleMenu(IEditorWindow& editor, IEditorWindow::Native& n, int x, int y);
void CloseScaleMenu(IEditorWindow::Native& n);
void ClickScaleMenu(IEditorWindow& editor, IEditorWindow::Native& n, int x, int y);
void TypeIntoScaleMenu(IEditorWindow& editor, IEditorWindow::Native& n, XKeyEvent& e);

// WriteText's font and GC (TextX11.cpp).
void ReleaseTextResources(IEditorWindow::Native& n);

// Web-page openers that have finished are reaped.
void ReapLaunched(IEditorWindow::Native& n);

// A core font for the editor's own texts at the editor's scale: a small
// sans-serif face, else a fixed face of about that size, else "fixed", else the
// server's default font. Null only without any font.
XFontStruct* LoadUiFont(Display* display, bool& owned, double scale);
} // namespace x11
