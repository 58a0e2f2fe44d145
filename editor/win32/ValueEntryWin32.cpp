// Typing a parameter's value: an EDIT box over a knob, a drop-down list for a
// parameter with value texts. The box's own procedure is subclassed to notice
// focus, Enter and Escape and a pick; the core's tick applies or drops the entry.
#include "EditorNativeWin32.h"

#include "EditorScale.h"
#include "IControl.h"
#include "IEffectBase.h"
#include "IParameter.h"

#include <algorithm>
#include <cstring>

using namespace win32;

void IEditorWindow::EditParameterText(IControl* control, IParameter* parameter)
{
    Native& n = *native;
    // One box at a time, and only inside an open window.
    if (!control || !parameter || n.entryBox || ValueEntryIsOpen() || !n.window) return;

    const double scale = Scale();
    const IRectangle area = DeviceRect(control->Area(), scale);
    const int cx = static_cast<int>(static_cast<float>(area.left + area.right) * 0.5f);
    const int cy = static_cast<int>(static_cast<float>(area.top + area.bottom) * 0.5f);
    char current[IParameter::TextSize] = {};
    CurrentValueText(*parameter, current, static_cast<int>(sizeof current));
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
        w = DeviceLength(w, scale);
        box = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, cx - w / 2, cy, w,
                              DeviceLength(36 * (count + 1), scale), n.window, boxId, n.Module(), nullptr);
        if (!box) return;
        for (int i = 0; i < count; ++i)
            SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(parameter->ValueText(i)));
        SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    } else {
        const int w = std::max(DeviceLength(36, scale), area.Width());
        const int h = std::max(DeviceLength(16, scale), area.Height());
        box = CreateWindowExA(0, "EDIT", current, WS_CHILD | WS_VISIBLE | ES_CENTER | ES_MULTILINE, cx - w / 2,
                              cy - h / 2, w, h, n.window, boxId, n.Module(), nullptr);
        if (!box) return;
    }

    SetWindowLongPtrA(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    n.entryPreviousProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Native::EntryBoxProc)));
    n.entryBox = box;
    n.entryIsList = count > 0;

    n.entryFont = CreateFontA(DeviceLength(14, scale), 0, 0, 0, 0, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, "Arial");
    if (n.entryFont) SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(n.entryFont), FALSE);
    // A knob's box is only 36 pixels wide: without the font's default margins a
    // value such as 0.800 fits on one line instead of wrapping into two.
    SendMessageA(box, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                 MAKELPARAM(DeviceLength(1, scale), DeviceLength(1, scale)));

    // No focus yet: the user clicks into the box.
    ValueEntryOpened(control, parameter);
}

LRESULT CALLBACK IEditorWindow::Native::EntryBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* editor = reinterpret_cast<IEditorWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!editor || editor->native->entryBox != hwnd) return DefWindowProcA(hwnd, message, wParam, lParam);
    Native& n = *editor->native;
    switch (message) {
    case WM_SETFOCUS: editor->SetValueEntryState(IEntryState::Typing); break;
    case WM_KILLFOCUS:
        // Back to following the value, unless the user already decided.
        if (editor->ValueEntryState() == IEntryState::Typing) editor->SetValueEntryState(IEntryState::Idle);
        break;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            editor->SetValueEntryState(wParam == VK_RETURN ? IEntryState::Commit : IEntryState::Cancel);
            return 0;
        }
        break;
    case WM_COMMAND:
        // The list's selection changed (its notification code 1).
        if (HIWORD(wParam) == 1) {
            editor->SetValueEntryState(IEntryState::Commit);
            return 0;
        }
        break;
    default: break;
    }
    return CallWindowProcA(n.entryPreviousProc, hwnd, message, wParam, lParam);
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
    entryPreviousProc = nullptr;
    entryIsList = false;
}

void IEditorWindow::ShowValueEntryText(const char* text)
{
    Native& n = *native;
    if (!n.entryBox) return;
    if (n.entryIsList) {
        const LRESULT item = SendMessageA(n.entryBox, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(text));
        if (item != CB_ERR) SendMessageA(n.entryBox, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    } else {
        SendMessageA(n.entryBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    }
}

void IEditorWindow::ReadValueEntryText(char* out, int outSize)
{
    if (!out || outSize <= 0) return;
    out[0] = '\0';
    if (native->entryBox) SendMessageA(native->entryBox, WM_GETTEXT, static_cast<WPARAM>(outSize), reinterpret_cast<LPARAM>(out));
}

void IEditorWindow::DestroyValueEntryWindow() { native->CloseEntryBox(); }
