#pragma once
// The Win32 window state behind IEditorWindow, shared by the sources of this
// folder and by the Windows tests.
#include "IEditorWindow.h"

#include <windows.h>

#include <cstddef>
#include <memory>

class IControl;
class IEffectBase;
class IParameter;

// The window layer's own names and helpers live in namespace win32.
namespace win32 {
// Every editor window of the process shares one class; its name and the id of
// the redraw timer.
inline constexpr const char* kEditorWindowClass = "TarnwellWndClass";
inline constexpr const char* kEditorWindowTitle = "Tarnwell";
inline constexpr UINT_PTR kRedrawTimerId = 2;
inline constexpr int kEntryBoxId = 99;
} // namespace win32

struct IEditorWindow::Native {
    explicit Native(IEditorWindow& owner) : editor(owner) {}
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    IEditorWindow& editor;

    HWND window = nullptr;
    // This editor counts among the class's users from a successful open until
    // CloseEditorWindow, even when the host destroyed the window first.
    bool holdsClass = false;

    // The value box (the core keeps what it is for and where it stands).
    HWND entryBox = nullptr;
    bool entryIsList = false;
    WNDPROC entryPreviousProc = nullptr;
    HFONT entryFont = nullptr;

    // Wheel deltas not yet making a whole notch (touchpads send small ones).
    int wheelRemainder = 0;

    // WriteText's font, made by the first call and kept selected in the
    // surface's context (the context it went into, to notice a new surface).
    bool textFontMade = false;
    HFONT textFont = nullptr;
    HDC textFontContext = nullptr;
    HGDIOBJ textPreviousFont = nullptr;
    IColorARGB textColor{255, 0, 0, 0};

    // The colour dialog's custom colours, made on first use.
    std::unique_ptr<COLORREF[]> customColors;

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK EntryBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void CloseEntryBox();
    // The last message of the window: forget it and everything that lived in it.
    void WindowDestroyed();
    void ReleaseWindowClass();
    void ReleaseTextFont();
    HINSTANCE Module() const;
};

namespace win32 {

// Registers the class for the first user and unregisters it after the last;
// process-wide and safe from any thread.
bool AcquireEditorWindowClass(HINSTANCE module);
void ReleaseEditorWindowClass();
int EditorWindowClassUsers();

// The folder of a module's file, with its final backslash; empty when the path
// is unknown, has no backslash, ends in one, or does not fit into outSize.
void ModuleFolder(HMODULE module, char* out, int outSize);
void FolderOfPath(const char* path, char* out, int outSize);

} // namespace win32
