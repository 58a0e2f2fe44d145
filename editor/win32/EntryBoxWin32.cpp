// Typing a parameter's value: an EDIT box over a knob, a drop-down list for a
// parameter with value texts. The box's own procedure is subclassed to notice
// focus and Enter; the editor's timer applies or drops the entry.
#include "EditorWindowWin32.h"

#include "IControl.h"
#include "IEffectBase.h"
#include "IParameter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void FormatCurrentValue(IEffectBase* plugin, const IParameter& parameter, char* out, std::size_t outSize)
{
    if (plugin) {
        IEffectLock::Scope hold(plugin->Lock());
        parameter.FormatForHost(parameter.value, false, out, outSize);
    } else {
        parameter.FormatForHost(parameter.value, false, out, outSize);
    }
}

void IEditorWindow::EditParameterText(IControl* control, IParameter* parameter)
{
    Native& n = *native;
    // One box at a time, and only inside an open window.
    if (!control || !parameter || n.entryBox || !n.window) return;

    const IRectangle& area = control->Area();
    const int cx = static_cast<int>(static_cast<float>(area.left + area.right) * 0.5f);
    const int cy = static_cast<int>(static_cast<float>(area.top + area.bottom) * 0.5f);
    char current[IParameter::TextSize] = {};
    FormatCurrentValue(Plugin(), *parameter, current, sizeof current);
    const int count = parameter->ValueTextCount();
    auto* boxId = reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEntryBoxId));

    HWND box = nullptr;
    if (count > 0) {
        // A list wide enough for its longest text, its top at the control's centre.
        int w = 24, selected = -1;
        for (int i = 0; i < count; ++i) {
            const char* text = parameter->ValueText(i);
            w = std::max(w, 8 * static_cast<int>(std::strlen(text)) + 24);
            if (std::strcmp(text, current) == 0) selected = i;
        }
        box = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, cx - w / 2, cy, w,
                              36 * (count + 1), n.window, boxId, n.Module(), nullptr);
        if (!box) return;
        for (int i = 0; i < count; ++i)
            SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(parameter->ValueText(i)));
        SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    } else {
        const int w = std::max(36, area.Width()), h = std::max(16, area.Height());
        box = CreateWindowExA(0, "EDIT", current, WS_CHILD | WS_VISIBLE | ES_CENTER | ES_MULTILINE, cx - w / 2,
                              cy - h / 2, w, h, n.window, boxId, n.Module(), nullptr);
        if (!box) return;
    }

    SetWindowLongPtrA(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    n.entryPreviousProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Native::EntryBoxProc)));
    n.entryBox = box;
    n.entryState = EntryIdle;

    n.entryFont = CreateFontA(14, 0, 0, 0, 0, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, "Arial");
    if (n.entryFont) SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(n.entryFont), FALSE);
    // A knob's box is only 36 pixels wide: without the font's default margins a
    // value such as 0.800 fits on one line instead of wrapping into two.
    SendMessageA(box, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(1, 1));

    n.entryControl = control;
    n.entryParameter = parameter;
    // No focus yet: the user clicks into the box.
}

LRESULT CALLBACK IEditorWindow::Native::EntryBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* editor = reinterpret_cast<IEditorWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!editor || editor->native->entryBox != hwnd) return DefWindowProcA(hwnd, message, wParam, lParam);
    Native& n = *editor->native;
    switch (message) {
    case WM_SETFOCUS: n.entryState = EntryFocused; break;
    case WM_KILLFOCUS: n.entryState = EntryIdle; break;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            n.entryState = EntryCommit;
            return 0;
        }
        break;
    case WM_COMMAND:
        // The list's selection changed (its notification code 1).
        if (HIWORD(wParam) == 1) {
            n.entryState = EntryCommit;
            return 0;
        }
        break;
    default: break;
    }
    return CallWindowProcA(n.entryPreviousProc, hwnd, message, wParam, lParam);
}

void IEditorWindow::Native::CommitEntry()
{
    char text[IParameter::TextSize] = {};
    SendMessageA(entryBox, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    double v = 0.0;
    if (entryParameter->ValueTextCount() > 0) {
        int found = 0;
        if (entryParameter->FindValueForText(text, found)) v = found;
    } else {
        // Text that is no number reads as 0; the range clamp happens in ToNormalized.
        v = std::strtod(text, nullptr);
        if (entryParameter->NegatesDisplay()) v = -v;
    }
    IControl* control = entryControl;
    const double normalized = entryParameter->ToNormalized(v);
    CloseEntryBox();
    control->SetValueFromUserInput(normalized);
}

void IEditorWindow::Native::CloseEntryBox()
{
    HWND box = entryBox;
    entryBox = nullptr;
    if (box) {
        SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entryPreviousProc));
        DestroyWindow(box);
    }
    // The box is gone, so its font can go too.
    if (entryFont) DeleteObject(entryFont);
    entryFont = nullptr;
    entryParameter = nullptr;
    entryControl = nullptr;
    entryPreviousProc = nullptr;
    entryState = EntryIdle;
}
