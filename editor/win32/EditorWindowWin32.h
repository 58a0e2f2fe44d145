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

// Where the text-entry box stands; its procedure and the timer move it on.
enum EntryState : int {
    EntryIdle = 0,
    EntryFocused = 1, // the box has the keyboard focus: the editor stays out of the way
    EntryRefresh = 2, // rewrite the box's text from the parameter at the next tick
    EntryCancel = 3,
    EntryCommit = 4,
};

// Every editor window of the process shares one class; its name and the id of
// the redraw timer.
inline constexpr const char* kEditorWindowClass = "TarnwellWndClass";
inline constexpr const char* kEditorWindowTitle = "Tarnwell";
inline constexpr UINT_PTR kRedrawTimerId = 2;
inline constexpr int kEntryBoxId = 99;

struct IEditorWindow::Native {
    explicit Native(IEditorWindow& owner) : editor(owner) {}
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    IEditorWindow& editor;

    HWND window = nullptr;
    // Set by PresentArea, so a paint message knows it was answered.
    bool presented = false;
    // This editor counts among the class's users from a successful open until
    // CloseEditorWindow, even when the host destroyed the window first.
    bool holdsClass = false;

    HWND entryBox = nullptr;
    IControl* entryControl = nullptr;
    IParameter* entryParameter = nullptr;
    WNDPROC entryPreviousProc = nullptr;
    EntryState entryState = EntryIdle;
    HFONT entryFont = nullptr;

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
    void Tick();
    void CommitEntry();
    void CloseEntryBox();
    // The last message of the window: forget it and everything that lived in it.
    void WindowDestroyed();
    void ReleaseWindowClass();
    void ReleaseTextFont();
    HINSTANCE Module() const;
};

// Registers the class for the first user and unregisters it after the last;
// process-wide and safe from any thread.
bool AcquireEditorWindowClass(HINSTANCE module);
void ReleaseEditorWindowClass();
int EditorWindowClassUsers();

// The parameter's current real value as display text, read under the plug-in's
// lock (the host may be setting it from another thread).
void FormatCurrentValue(IEffectBase* plugin, const IParameter& parameter, char* out, std::size_t outSize);

// The folder of a module's file, with its final backslash; empty when the path
// is unknown, has no backslash, ends in one, or does not fit into outSize.
void ModuleFolder(HMODULE module, char* out, int outSize);
void FolderOfPath(const char* path, char* out, int outSize);
