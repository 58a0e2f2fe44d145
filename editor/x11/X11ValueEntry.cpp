// Value entry drawn by the editor itself: a right click on a knob opens a small
// text field over it, a right click on the switch a list of its value texts.
// Enter (or a click on a list entry) commits on the next tick, Escape or a
// right click cancels; the field is a child window of the editor's, so the
// panel's redraws never paint over it.
#include "X11Native.h"

#include "IControl.h"
#include "IParameter.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Pixel values of the 24-bit RGB visual the editor window always has.
constexpr unsigned long White = 0xFFFFFF;
constexpr unsigned long Black = 0x000000;
constexpr unsigned long Frame = 0x404040;
constexpr unsigned long Highlight = 0x3366CC;
// Typing stops adding characters at this length and Commit cuts longer texts down to it.
constexpr std::size_t MaxText = 31; // the 32-byte buffer the value is read from

// Formats the parameter's stored value with the normalized flag off, as the host would show it;
// the zero-filled buffer keeps the result terminated even if nothing is written.
std::string CurrentText(const IParameter& parameter)
{
    char text[IParameter::TextSize] = {};
    parameter.FormatForHost(parameter.value, false, text, sizeof text);
    return text;
}

// Without a loaded font the width is estimated at 6 pixels a character, so "0.500" measures 30;
// DrawText then draws nothing, and the estimate only keeps the layout arithmetic working.
int TextWidth(XFontStruct* font, const std::string& text)
{
    return font ? XTextWidth(font, text.data(), static_cast<int>(text.size())) : 6 * static_cast<int>(text.size());
}

// Draws text with its baseline at y; a font-less server draws nothing.
void DrawText(Display* display, Window window, GC gc, XFontStruct* font, int x, int y, const std::string& text)
{
    if (!font || text.empty()) return;
    XDrawString(display, window, gc, x, y, text.data(), static_cast<int>(text.size()));
}

// Paints the entry's window white, ready for its contents.
void ClearEntryWindow(IEditorWindow::Native& n)
{
    const ValueEntry& entry = n.entry;
    XSetForeground(n.display, n.gc, White);
    XFillRectangle(n.display, entry.window, n.gc, 0, 0, static_cast<unsigned>(entry.area.Width()),
                   static_cast<unsigned>(entry.area.Height()));
}

// Draws the field in layers: a white fill, a one-pixel frame, then the text, and the caret last so
// nothing paints over it.
void DrawField(IEditorWindow::Native& n)
{
    const ValueEntry& entry = n.entry;
    const int w = entry.area.Width();
    const int h = entry.area.Height();
    Display* d = n.display;
    ClearEntryWindow(n);
    XSetForeground(d, n.gc, Frame);
    XDrawRectangle(d, entry.window, n.gc, 0, 0, static_cast<unsigned>(w - 1), static_cast<unsigned>(h - 1));

    // A text wider than the field shows its end, where the user types.
    std::string shown = entry.text;
    while (shown.size() > 1 && TextWidth(n.uiFont, shown) > w - 4) shown.erase(0, 1);
    const int textWidth = TextWidth(n.uiFont, shown);
    const int ascent = n.uiFont ? n.uiFont->ascent : 10;
    const int descent = n.uiFont ? n.uiFont->descent : 3;
    // Centres the text: a field 40 wide with text 20 wide gives x = 10; with h 16, ascent 10 and
    // descent 3 the baseline is (16 + 10 - 3) / 2 = 11, which puts the glyph box roughly in the
    // middle.
    const int x = (w - textWidth) / 2;
    const int baseline = (h + ascent - descent) / 2;
    // The whole text counts as selected, so it is drawn white on one highlight box that is a pixel
    // wider on each side; otherwise it is drawn black.
    if (entry.textSelected && !shown.empty()) {
        XSetForeground(d, n.gc, Highlight);
        XFillRectangle(d, entry.window, n.gc, x - 1, baseline - ascent, static_cast<unsigned>(textWidth + 2),
                       static_cast<unsigned>(ascent + descent));
        XSetForeground(d, n.gc, White);
    } else {
        XSetForeground(d, n.gc, Black);
    }
    DrawText(d, entry.window, n.gc, n.uiFont, x, baseline, shown);
    // The caret sits one pixel past the end of the text and only shows while typing with nothing
    // selected.
    if (entry.state == EntryState::Typing && !entry.textSelected) {
        XSetForeground(d, n.gc, Black);
        const int caret = x + textWidth + 1;
        XDrawLine(d, entry.window, n.gc, caret, baseline - ascent, caret, baseline + descent - 1);
    }
}

// Stacks one row of rowHeight pixels per item from the top, highlighting only the selected row,
// and draws the frame last so a highlight cannot cover it.
void DrawList(IEditorWindow::Native& n)
{
    const ValueEntry& entry = n.entry;
    const int w = entry.area.Width();
    const int h = entry.area.Height();
    Display* d = n.display;
    ClearEntryWindow(n);
    const int ascent = n.uiFont ? n.uiFont->ascent : 10;
    for (int i = 0; i < static_cast<int>(entry.items.size()); ++i) {
        const int top = i * entry.rowHeight;
        if (i == entry.selected) {
            XSetForeground(d, n.gc, Highlight);
            XFillRectangle(d, entry.window, n.gc, 1, top + 1, static_cast<unsigned>(w - 2),
                           static_cast<unsigned>(entry.rowHeight - 1));
            XSetForeground(d, n.gc, White);
        } else {
            XSetForeground(d, n.gc, Black);
        }
        // The text's top sits 2 pixels below the row's top, inside the 4 pixels that
        // OpenValueEntry adds to the font height.
        DrawText(d, entry.window, n.gc, n.uiFont, 4, top + 2 + ascent, entry.items[static_cast<std::size_t>(i)]);
    }
    XSetForeground(d, n.gc, Frame);
    XDrawRectangle(d, entry.window, n.gc, 0, 0, static_cast<unsigned>(w - 1), static_cast<unsigned>(h - 1));
}

void Commit(IEditorWindow::Native& n)
{
    ValueEntry& entry = n.entry;
    // A list commits the selected item's text, or an empty string if the selection is outside the
    // items; a field commits what was typed.
    std::string text = entry.isList ? (entry.selected >= 0 && entry.selected < static_cast<int>(entry.items.size())
                                           ? entry.items[static_cast<std::size_t>(entry.selected)]
                                           : std::string())
                                    : entry.text;
    if (text.size() > MaxText) text.resize(MaxText);
    // Copied out before CloseValueEntry, which resets n.entry to a default ValueEntry and so
    // clears these pointers.
    IControl* control = entry.control;
    IParameter* parameter = entry.parameter;
    double v = 0.0;
    // For a parameter with value texts, the index of the matching text becomes the plain value,
    // and 0 when no text matches.
    if (parameter->ValueTextCount() > 0) {
        int found = 0;
        v = parameter->FindValueForText(text.c_str(), found) ? found : 0;
    } else {
        v = x11::ReadDecimal(text);
    }
    // The entry closes before the value is applied, and the value is passed to the control
    // normalized.
    x11::CloseValueEntry(n);
    control->SetValueFromUserInput(parameter->ToNormalized(v));
}

} // namespace

namespace x11 {

// from_chars accepts neither leading whitespace nor a leading '+', so both are skipped here first;
// " +2.5x" reads as 2.5 because from_chars stops at the 'x', while "abc" or an empty text gives 0.
double ReadDecimal(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(*first))) ++first;
    if (first < last && *first == '+') {
        ++first;
        // After the '+' has been skipped, from_chars would read "-3" on its own, so "+-3" is
        // turned down here.
        if (first < last && *first == '-') return 0.0; // "+-" starts no number
    }
    double v = 0.0;
    const auto [end, error] = std::from_chars(first, last, v);
    if (error != std::errc() || end == first) return 0.0;
    return v;
}

void OpenValueEntry(IEditorWindow::Native& n, IControl* control, IParameter* parameter)
{
    // Does nothing when the control or parameter is null, when an entry is already open, or when
    // there is no editor window.
    if (!control || !parameter || n.entry.window || !n.window) return;
    const IRectangle& area = control->Area();
    const int cx = static_cast<int>((area.left + area.right) * 0.5f);
    const int cy = static_cast<int>((area.top + area.bottom) * 0.5f);
    const std::string current = CurrentText(*parameter);

    ValueEntry entry;
    entry.control = control;
    entry.parameter = parameter;
    const int count = parameter->ValueTextCount();
    // Switch-style parameters get a list whose width is at least 24, widened to 8 pixels a
    // character plus 24 for the longest text, so "Clean" gives 64; an item equal to the current
    // text becomes the selection.
    if (count > 0) {
        entry.isList = true;
        int w = 24;
        for (int i = 0; i < count; ++i) {
            const std::string t = parameter->ValueText(i);
            w = std::max(w, 8 * static_cast<int>(t.size()) + 24);
            if (t == current) entry.selected = i;
            entry.items.push_back(t);
        }
        // Font height plus 4, or 13 + 4 = 17 pixels without a font.
        entry.rowHeight = (n.uiFont ? n.uiFont->ascent + n.uiFont->descent : 13) + 4;
        // The list hangs from the control's vertical centre.
        entry.area = {cx - w / 2, cy, cx - w / 2 + w, cy + entry.rowHeight * count};
    } else {
        // The field covers the control but is never smaller than 36 by 16, and stays centred on
        // it: a 30 by 50 control gives a field 36 by 50.
        const int w = std::max(36, area.Width());
        const int h = std::max(16, area.Height());
        entry.area = {cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
        entry.text = current;
        entry.textSelected = true; // the first key typed replaces it
    }

    XSetWindowAttributes attributes{};
    attributes.background_pixel = White;
    attributes.border_pixel = 0;
    // The mask asks for everything the entry reacts to: exposes to redraw, clicks, pointer motion
    // for the hover highlight, and keys.
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
    entry.window = XCreateWindow(n.display, n.window, entry.area.left, entry.area.top,
                                 static_cast<unsigned>(entry.area.Width()), static_cast<unsigned>(entry.area.Height()),
                                 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    // A zero window id leaves n.entry as it was, so no entry counts as open; the entry is stored
    // only once a window exists.
    if (!entry.window) return;
    XMapRaised(n.display, entry.window);
    n.entry = std::move(entry);
}

void CloseValueEntry(IEditorWindow::Native& n)
{
    // XDestroyWindow is called only when both the entry window and the editor window exist; the
    // reset then clears the window id, so Draw and Tick see no entry.
    if (n.entry.window && n.window) XDestroyWindow(n.display, n.entry.window);
    n.entry = ValueEntry{};
}

void DrawValueEntry(IEditorWindow::Native& n)
{
    if (!n.entry.window) return;
    if (n.entry.isList) DrawList(n);
    else DrawField(n);
}

void ClickValueEntry(IEditorWindow::Native& n, int x, int y)
{
    ValueEntry& entry = n.entry;
    if (entry.isList) {
        // The row is y divided by rowHeight; y < 0 has to be checked separately because integer
        // division turns -5 / 17 into row 0.
        const int row = entry.rowHeight > 0 ? y / entry.rowHeight : -1;
        if (x < 0 || y < 0 || row >= static_cast<int>(entry.items.size())) return;
        entry.selected = row;
        // The chosen row is only marked for commit here; TickValueEntry applies it.
        entry.state = EntryState::Commit;
    } else {
        // Clicking into the field gives it the keyboard, as with any text box.
        entry.state = EntryState::Typing;
        // Clicking into the field gives it the keyboard focus, which returns to the parent window
        // if the field goes away.
        XSetInputFocus(n.display, entry.window, RevertToParent, CurrentTime);
    }
    DrawValueEntry(n);
}

void HoverValueEntry(IEditorWindow::Native& n, int, int y)
{
    ValueEntry& entry = n.entry;
    // Moves the list highlight under the pointer and redraws only when the row under the pointer
    // changes.
    if (!entry.isList || entry.rowHeight <= 0 || y < 0) return;
    const int row = y / entry.rowHeight;
    if (row >= static_cast<int>(entry.items.size()) || row == entry.selected) return;
    entry.selected = row;
    DrawValueEntry(n);
}

void TypeIntoValueEntry(IEditorWindow::Native& n, XKeyEvent& e)
{
    ValueEntry& entry = n.entry;
    // Once Commit or Cancel is pending, further keys are ignored until the tick acts on them.
    if (entry.state == EntryState::Commit || entry.state == EntryState::Cancel) return;
    char typed[8] = {};
    KeySym symbol = NoSymbol;
    const int length = XLookupString(&e, typed, sizeof typed, &symbol, nullptr);
    // Escape and Enter only set the state; the entry is closed or committed on the next tick.
    if (symbol == XK_Escape) {
        entry.state = EntryState::Cancel;
        return;
    }
    if (symbol == XK_Return || symbol == XK_KP_Enter) {
        entry.state = EntryState::Commit;
        return;
    }
    if (entry.isList) {
        const int last = static_cast<int>(entry.items.size()) - 1;
        // Up and Down move the selection between the first and last item; every other key leaves a
        // list unchanged.
        if (symbol == XK_Up || symbol == XK_KP_Up) entry.selected = std::max(0, entry.selected - 1);
        else if (symbol == XK_Down || symbol == XK_KP_Down) entry.selected = std::min(last, entry.selected + 1);
        else return;
        entry.state = EntryState::Typing;
        DrawValueEntry(n);
        return;
    }
    if (symbol == XK_BackSpace) {
        if (entry.textSelected) entry.text.clear();
        else if (!entry.text.empty()) entry.text.pop_back();
    } else if (length == 1 && typed[0] >= 0x20 && typed[0] < 0x7F) {
        if (entry.textSelected) entry.text.clear();
        if (entry.text.size() < MaxText) entry.text.push_back(typed[0]);
    } else {
        return;
    }
    entry.textSelected = false;
    entry.state = EntryState::Typing;
    DrawValueEntry(n);
}

// Returns true when it redrew, closed or committed the entry, and false while the entry is idle,
// typing or absent; Commit and Cancel run from here, not from the event handler that asked for
// them.
bool TickValueEntry(IEditorWindow::Native& n)
{
    ValueEntry& entry = n.entry;
    if (!entry.window) return false;
    switch (entry.state) {
    case EntryState::Refresh: {
        // Refresh reloads the parameter's current text, selecting it again in a field or moving
        // the list selection to the item that matches.
        const std::string current = CurrentText(*entry.parameter);
        if (entry.isList) {
            for (int i = 0; i < static_cast<int>(entry.items.size()); ++i)
                if (entry.items[static_cast<std::size_t>(i)] == current) entry.selected = i;
        } else {
            entry.text = current;
            entry.textSelected = true;
        }
        entry.state = EntryState::Idle;
        DrawValueEntry(n);
        return true;
    }
    case EntryState::Cancel: CloseValueEntry(n); return true;
    case EntryState::Commit: Commit(n); return true;
    case EntryState::Idle:
    case EntryState::Typing: return false;
    }
    return false;
}

} // namespace x11

// Opens the value entry on the editor's native state for the given control and parameter.
void IEditorWindow::EditParameterText(IControl* control, IParameter* parameter)
{
    x11::OpenValueEntry(*native, control, parameter);
}
