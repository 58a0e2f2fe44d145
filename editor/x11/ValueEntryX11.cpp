// Value entry drawn by the editor itself: a right click on a knob opens a small
// text field over it, a right click on the switch a list of its value texts.
// Enter (or a click on a list entry) commits on the core's next tick, Escape or
// a right click cancels; the field is a child window of the editor's, so the
// panel's redraws never paint over it. While it is open it holds the keyboard
// focus, so typing works wherever the pointer is.
#include "EditorNativeX11.h"

#include "EditorScale.h"
#include "IControl.h"
#include "IParameter.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Pixel values of the 24-bit RGB visual the editor window always has.
constexpr unsigned long White = 0xFFFFFF;
constexpr unsigned long Black = 0x000000;
constexpr unsigned long Frame = 0x404040;
constexpr unsigned long Highlight = 0x3366CC;
constexpr std::size_t MaxText = 31; // the 32-byte buffer the value is read from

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
void ClearEntryWindow(IEditorWindow::Native& n, const ValueEntry& entry)
{
    XSetForeground(n.display, n.gc, White);
    XFillRectangle(n.display, entry.window, n.gc, 0, 0, static_cast<unsigned>(entry.area.Width()),
                   static_cast<unsigned>(entry.area.Height()));
}

void DrawField(IEditorWindow::Native& n)
{
    const ValueEntry& entry = n.entry;
    const int w = entry.area.Width();
    const int h = entry.area.Height();
    Display* d = n.display;
    ClearEntryWindow(n, entry);
    XSetForeground(d, n.gc, Frame);
    XDrawRectangle(d, entry.window, n.gc, 0, 0, static_cast<unsigned>(w - 1), static_cast<unsigned>(h - 1));

    // A text wider than the field shows its end, where the user types.
    std::string shown = entry.text;
    while (shown.size() > 1 && TextWidth(n.uiFont, shown) > w - 4) shown.erase(0, 1);
    const int textWidth = TextWidth(n.uiFont, shown);
    const int ascent = n.uiFont ? n.uiFont->ascent : 10;
    const int descent = n.uiFont ? n.uiFont->descent : 3;
    const int x = (w - textWidth) / 2;
    const int baseline = (h + ascent - descent) / 2;
    if (entry.textSelected && !shown.empty()) {
        XSetForeground(d, n.gc, Highlight);
        XFillRectangle(d, entry.window, n.gc, x - 1, baseline - ascent, static_cast<unsigned>(textWidth + 2),
                       static_cast<unsigned>(ascent + descent));
        XSetForeground(d, n.gc, White);
    } else {
        XSetForeground(d, n.gc, Black);
    }
    DrawText(d, entry.window, n.gc, n.uiFont, x, baseline, shown);
    if (!entry.textSelected) {
        XSetForeground(d, n.gc, Black);
        const int caret = x + textWidth + 1;
        XDrawLine(d, entry.window, n.gc, caret, baseline - ascent, caret, baseline + descent - 1);
    }
}

} // namespace

namespace {
// Maps a field, list or menu as a child of the editor's window and gives it
// the keyboard: hosts pass no key presses on to a plug-in's window, so it
// takes them itself and gives them back to where they were when it closes.
bool MapWithKeyboard(IEditorWindow::Native& n, ValueEntry& entry)
{
    XSetWindowAttributes attributes{};
    attributes.background_pixel = White;
    attributes.border_pixel = 0;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
    entry.window = XCreateWindow(n.display, n.window, entry.area.left, entry.area.top,
                                 static_cast<unsigned>(entry.area.Width()), static_cast<unsigned>(entry.area.Height()),
                                 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    if (!entry.window) return false;
    XMapRaised(n.display, entry.window);
    XGetInputFocus(n.display, &entry.focusBefore, &entry.revertBefore);
    // The window must be viewable before it can take the focus.
    XSync(n.display, False);
    XSetInputFocus(n.display, entry.window, RevertToParent, CurrentTime);
    entry.tookFocus = true;
    return true;
}

void Unmap(IEditorWindow::Native& n, ValueEntry& entry)
{
    if (entry.window && n.window && n.display) {
        if (entry.tookFocus) {
            // Only while it still has the focus: the user may have given it to
            // another window meanwhile. A window that went in the meantime fails
            // the request, which the error trap absorbs.
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(n.display, &focus, &revert);
            if (focus == entry.window) XSetInputFocus(n.display, entry.focusBefore, entry.revertBefore, CurrentTime);
        }
        XDestroyWindow(n.display, entry.window);
    }
    entry = ValueEntry{};
}

int RowHeight(const IEditorWindow::Native& n, double scale)
{
    return (n.uiFont ? n.uiFont->ascent + n.uiFont->descent : 13) + DeviceLength(4, scale);
}

// A list's width for its longest text.
int ListWidth(const std::vector<std::string>& items, double scale)
{
    int w = 24;
    for (const std::string& t : items) w = std::max(w, 8 * static_cast<int>(t.size()) + 24);
    return DeviceLength(w, scale);
}
} // namespace

namespace x11 {

void DrawList(IEditorWindow::Native& n, const ValueEntry& entry)
{
    if (!entry.window) return;
    const int w = entry.area.Width();
    const int h = entry.area.Height();
    Display* d = n.display;
    ClearEntryWindow(n, entry);
    const int ascent = n.uiFont ? n.uiFont->ascent : 10;
    const int inset = (entry.rowHeight - (n.uiFont ? n.uiFont->ascent + n.uiFont->descent : 13)) / 2;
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
        DrawText(d, entry.window, n.gc, n.uiFont, inset + 2, top + inset + ascent,
                 entry.items[static_cast<std::size_t>(i)]);
    }
    XSetForeground(d, n.gc, Frame);
    XDrawRectangle(d, entry.window, n.gc, 0, 0, static_cast<unsigned>(w - 1), static_cast<unsigned>(h - 1));
}

bool CreateValueEntry(IEditorWindow::Native& n, const IControl& control, const IParameter& parameter,
                      const std::string& current, double scale)
{
    if (n.entry.window || !n.window) return false;
    const IRectangle area = DeviceRect(control.Area(), scale);
    const int cx = static_cast<int>((area.left + area.right) * 0.5f);
    const int cy = static_cast<int>((area.top + area.bottom) * 0.5f);

    ValueEntry entry;
    const int count = parameter.ValueTextCount();
    if (count > 0) {
        entry.isList = true;
        for (int i = 0; i < count; ++i) {
            const std::string t = parameter.ValueText(i);
            if (t == current) entry.selected = i;
            entry.items.push_back(t);
        }
        const int w = ListWidth(entry.items, scale);
        entry.rowHeight = RowHeight(n, scale);
        // The list hangs from the control's vertical centre.
        entry.area = {cx - w / 2, cy, cx - w / 2 + w, cy + entry.rowHeight * count};
    } else {
        const int w = std::max(DeviceLength(36, scale), area.Width());
        const int h = std::max(DeviceLength(16, scale), area.Height());
        entry.area = {cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
        entry.text = current;
        entry.textSelected = true; // the first key typed replaces it
    }

    if (!MapWithKeyboard(n, entry)) return false;
    n.entry = std::move(entry);
    return true;
}

void DestroyValueEntry(IEditorWindow::Native& n) { Unmap(n, n.entry); }

void DrawValueEntry(IEditorWindow::Native& n)
{
    if (!n.entry.window) return;
    if (n.entry.isList) DrawList(n, n.entry);
    else DrawField(n);
}

void ClickValueEntry(IEditorWindow& editor, IEditorWindow::Native& n, int x, int y)
{
    ValueEntry& entry = n.entry;
    if (entry.isList) {
        const int row = entry.rowHeight > 0 ? y / entry.rowHeight : -1;
        if (x < 0 || y < 0 || row >= static_cast<int>(entry.items.size())) return;
        entry.selected = row;
        editor.SetValueEntryState(IEntryState::Commit);
    } else {
        // Clicking into the field starts typing, as with any text box.
        editor.SetValueEntryState(IEntryState::Typing);
        XSetInputFocus(n.display, entry.window, RevertToParent, CurrentTime);
    }
    DrawValueEntry(n);
}

void HoverValueEntry(IEditorWindow::Native& n, ValueEntry& list, int, int y)
{
    if (!list.isList || list.rowHeight <= 0 || y < 0) return;
    const int row = y / list.rowHeight;
    if (row >= static_cast<int>(list.items.size()) || row == list.selected) return;
    list.selected = row;
    DrawList(n, list);
}

void TypeIntoValueEntry(IEditorWindow& editor, IEditorWindow::Native& n, XKeyEvent& e)
{
    ValueEntry& entry = n.entry;
    const IEntryState state = editor.ValueEntryState();
    if (state == IEntryState::Commit || state == IEntryState::Cancel) return;
    char typed[8] = {};
    KeySym symbol = NoSymbol;
    const int length = XLookupString(&e, typed, sizeof typed, &symbol, nullptr);
    if (symbol == XK_Escape) {
        editor.SetValueEntryState(IEntryState::Cancel);
        return;
    }
    if (symbol == XK_Return || symbol == XK_KP_Enter) {
        editor.SetValueEntryState(IEntryState::Commit);
        return;
    }
    if (entry.isList) {
        const int last = static_cast<int>(entry.items.size()) - 1;
        if (symbol == XK_Up || symbol == XK_KP_Up) entry.selected = std::max(0, entry.selected - 1);
        else if (symbol == XK_Down || symbol == XK_KP_Down) entry.selected = std::min(last, entry.selected + 1);
        else return;
        editor.SetValueEntryState(IEntryState::Typing);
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
    editor.SetValueEntryState(IEntryState::Typing);
    DrawValueEntry(n);
}

void OpenScaleMenu(IEditorWindow& editor, IEditorWindow::Native& n, int x, int y)
{
    if (n.menu.window || !n.window) return;
    ValueEntry menu;
    menu.isList = true;
    n.menuChoices.clear();
    n.menuChoices.push_back(std::nullopt);
    menu.items.push_back(ScaleChoiceLabel(std::nullopt));
    for (double choice : kScaleChoices) {
        n.menuChoices.push_back(choice);
        menu.items.push_back(ScaleChoiceLabel(choice));
    }
    // The current choice is highlighted.
    const std::optional<double> chosen = editor.UserScale();
    for (std::size_t i = 0; i < n.menuChoices.size(); ++i)
        if (n.menuChoices[i] == chosen) menu.selected = static_cast<int>(i);
    const double scale = editor.Scale();
    menu.rowHeight = RowHeight(n, scale);
    const int w = ListWidth(menu.items, scale);
    const int h = menu.rowHeight * static_cast<int>(menu.items.size());
    // At the pointer, moved inside the window where it would leave it.
    int left = DeviceLength(x, scale), top = DeviceLength(y, scale);
    left = std::max(0, std::min(left, editor.EditorWidth() - w));
    top = std::max(0, std::min(top, editor.EditorHeight() - h));
    menu.area = {left, top, left + w, top + h};
    if (!MapWithKeyboard(n, menu)) return;
    n.menu = std::move(menu);
}

void CloseScaleMenu(IEditorWindow::Native& n) { Unmap(n, n.menu); }

namespace {
void PickFromScaleMenu(IEditorWindow& editor, IEditorWindow::Native& n, int row)
{
    if (row < 0 || row >= static_cast<int>(n.menuChoices.size())) return;
    const std::optional<double> choice = n.menuChoices[static_cast<std::size_t>(row)];
    CloseScaleMenu(n);
    editor.ChooseScale(choice);
}
} // namespace

void ClickScaleMenu(IEditorWindow& editor, IEditorWindow::Native& n, int x, int y)
{
    if (x < 0 || y < 0 || n.menu.rowHeight <= 0) return;
    PickFromScaleMenu(editor, n, y / n.menu.rowHeight);
}

void TypeIntoScaleMenu(IEditorWindow& editor, IEditorWindow::Native& n, XKeyEvent& e)
{
    char typed[8] = {};
    KeySym symbol = NoSymbol;
    XLookupString(&e, typed, sizeof typed, &symbol, nullptr);
    ValueEntry& menu = n.menu;
    const int last = static_cast<int>(menu.items.size()) - 1;
    if (symbol == XK_Escape) CloseScaleMenu(n);
    else if (symbol == XK_Return || symbol == XK_KP_Enter) PickFromScaleMenu(editor, n, menu.selected);
    else if (symbol == XK_Up || symbol == XK_KP_Up) menu.selected = std::max(0, menu.selected - 1);
    else if (symbol == XK_Down || symbol == XK_KP_Down) menu.selected = std::min(last, menu.selected + 1);
    if (n.menu.window) DrawList(n, n.menu);
}

} // namespace x11

void IEditorWindow::EditParameterText(IControl* control, IParameter* parameter)
{
    if (!control || !parameter || ValueEntryIsOpen()) return;
    char current[IParameter::TextSize] = {};
    CurrentValueText(*parameter, current, static_cast<int>(sizeof current));
    if (x11::CreateValueEntry(*native, *control, *parameter, current, Scale())) ValueEntryOpened(control, parameter);
}

void IEditorWindow::ShowValueEntryText(const char* text)
{
    ValueEntry& entry = native->entry;
    if (!entry.window) return;
    if (entry.isList) {
        for (int i = 0; i < static_cast<int>(entry.items.size()); ++i)
            if (entry.items[static_cast<std::size_t>(i)] == text) entry.selected = i;
    } else {
        entry.text = text;
        entry.textSelected = true;
    }
    x11::DrawValueEntry(*native);
}

void IEditorWindow::ReadValueEntryText(char* out, int outSize)
{
    if (!out || outSize <= 0) return;
    const ValueEntry& entry = native->entry;
    std::string text = entry.text;
    if (entry.isList)
        text = entry.selected >= 0 && entry.selected < static_cast<int>(entry.items.size())
                   ? entry.items[static_cast<std::size_t>(entry.selected)]
                   : std::string();
    std::snprintf(out, static_cast<std::size_t>(outSize), "%s", text.c_str());
}

void IEditorWindow::DestroyValueEntryWindow() { x11::DestroyValueEntry(*native); }
