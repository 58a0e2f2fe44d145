// The small native services of the editor: folders, the file and colour
// dialogs and a confirmed web page.
#include "EditorNativeWin32.h"

#include <commdlg.h>
#include <shellapi.h>
#include <wininet.h>

#include <cstring>
#include <new>

namespace {

// Copies text into out whole or leaves out empty; text must be a valid string.
void CopyOut(char* out, int outSize, const char* text)
{
    if (!out || outSize <= 0) return;
    const std::size_t length = std::strlen(text);
    // A path cut short would name another file or folder: all or nothing.
    if (length >= static_cast<std::size_t>(outSize)) {
        out[0] = '\0';
        return;
    }
    std::memcpy(out, text, length + 1);
}

constexpr int kPathBuffer = 256;

// For WM_INITDIALOG the dialog receives the CHOOSECOLORA structure as lParam, so lCustData carries
// the title from AskForColor. Returning 0 leaves every message to the default handling.
UINT_PTR CALLBACK ColorDialogHook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto* choice = reinterpret_cast<const CHOOSECOLORA*>(lParam);
        const auto* title = reinterpret_cast<const char*>(choice->lCustData);
        if (title) SetWindowTextA(dialog, title);
    }
    return 0;
}

} // namespace

namespace win32 {

// The folder part including its final backslash: C:\tools\plugin.dll gives C:\tools\. A path with
// no backslash, one ending in a backslash, or a folder that does not fit leaves out empty.
void FolderOfPath(const char* path, char* out, int outSize)
{
    if (out && outSize > 0) out[0] = '\0';
    if (!path || !*path) return;
    const char* slash = std::strrchr(path, '\\');
    if (!slash || slash[1] == '\0') return;
    const std::size_t length = static_cast<std::size_t>(slash - path) + 1;
    if (!out || length >= static_cast<std::size_t>(outSize)) {
        if (out && outSize > 0) out[0] = '\0';
        return;
    }
    std::memcpy(out, path, length);
    out[length] = '\0';
}

// A null module names the running executable, which HostDirectory uses; PluginDirectory passes the
// module's own handle.
void ModuleFolder(HMODULE module, char* out, int outSize)
{
    if (out && outSize > 0) out[0] = '\0';
    char path[kPathBuffer] = {};
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    // Zero is failure; a full buffer means the path was cut.
    if (length == 0 || length >= sizeof path) return;
    FolderOfPath(path, out, outSize);
}

} // namespace win32

using namespace win32;

void IEditorWindow::HostDirectory(char* out, int outSize) { ModuleFolder(nullptr, out, outSize); }

void IEditorWindow::PluginDirectory(char* out, int outSize)
{
    ModuleFolder(static_cast<HMODULE>(moduleHandle), out, outSize);
}

void IEditorWindow::AskForFile(char* out, int outSize, int action, const char* directory)
{
    // Cleared first so a cancelled or failed dialog leaves an empty result.
    if (out && outSize > 0) out[0] = '\0';
    Native& n = *native;
    if (!n.window) return;
    char start[kPathBuffer] = {};
    // Without a directory the dialog opens in the executable's folder. A directory that does not
    // fit leaves start empty, and the dialog picks its own.
    if (directory && *directory) CopyOut(start, sizeof start, directory);
    else HostDirectory(start, sizeof start);

    char file[kPathBuffer] = {};
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = n.window;
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof file - 1;
    dialog.lpstrInitialDir = start[0] ? start : nullptr;
    BOOL chosen = FALSE;
    // Action 1 is a save dialog that asks before overwriting; every other value opens an existing
    // file.
    if (action == 1) {
        dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
        chosen = GetSaveFileNameA(&dialog);
    } else {
        dialog.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
        chosen = GetOpenFileNameA(&dialog);
    }
    if (chosen) CopyOut(out, outSize, file);
}

bool IEditorWindow::AskForColor(IColorARGB& color, const char* title)
{
    Native& n = *native;
    if (!n.window) return false;
    // The sixteen custom colours are created on first use and kept in native, so colours the user
    // saves stay between calls.
    if (!n.customColors) {
        n.customColors.reset(new (std::nothrow) COLORREF[16]());
        if (!n.customColors) return false;
    }
    CHOOSECOLORA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = n.window;
    dialog.rgbResult = RGB(color.red, color.green, color.blue);
    dialog.lpCustColors = n.customColors.get();
    dialog.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_SOLIDCOLOR | CC_ANYCOLOR;
    dialog.lCustData = reinterpret_cast<LPARAM>(title);
    dialog.lpfnHook = &ColorDialogHook;
    if (!ChooseColorA(&dialog)) return false;
    // Only the three colour channels are written; the alpha in color keeps its value.
    color.red = GetRValue(dialog.rgbResult);
    color.green = GetGValue(dialog.rgbResult);
    color.blue = GetBValue(dialog.rgbResult);
    return true;
}

bool IEditorWindow::OpenWebPage(const char* url, const char* title, const char* confirmation, const char* error)
{
    HWND window = native->window;
    // A null confirmation skips the question; answering No ends without opening anything.
    if (confirmation && MessageBoxA(window, confirmation, title, MB_YESNO) != IDYES) return false;
    DWORD connection = 0;
    // No url or no connection goes straight to the error message, which is shown only when error
    // is given.
    if (url && InternetGetConnectedState(&connection, 0)) {
        const auto result =
            reinterpret_cast<INT_PTR>(ShellExecuteA(window, "open", url, nullptr, nullptr, SW_SHOWNORMAL));
        // ShellExecuteA returns a value above 32 on success.
        if (result > 32) return true;
    }
    if (error) MessageBoxA(window, error, title, MB_OK);
    return false;
}
