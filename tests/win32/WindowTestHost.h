#pragma once
// A VST 2 host with windows, for the editor's tests under Wine and Xvfb: it loads
// the built plug-in library, opens editors in top-level frames of its own, pumps
// their messages, drives them with system input and reads their pixels back.
#include "Host.h"
#include "Instance.h"
#include "PluginModule.h"

#include "IEditorTypes.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace wintest {

// The built plug-in library, loaded once for the whole program.
vsthost::PluginModule& Library();
HMODULE LibraryHandle();

constexpr int kEditorWidth = 432;
constexpr int kEditorHeight = 357;
constexpr int kParameters = 5;
using Values = std::array<double, kParameters>; // normalised: Level, Drive, Low, High, Channel

// An RGB picture, 0x00RRGGBB per pixel (windows show no alpha).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    Image Crop(const IRectangle& r) const;
};

// How two pictures of the same size differ: the count of unequal pixels and the first.
struct Difference {
    int count = 0;
    int x = -1;
    int y = -1;
    std::uint32_t got = 0;
    std::uint32_t want = 0;
};
Difference Compare(const Image& got, const Image& want);
std::string Describe(const Difference& d);

// A window's client area as it is on screen.
Image Capture(HWND window);
// The panel as the editor must show it, drawn by the headless editor from the
// library's own images.
Image ReferencePanel(const Values& values, bool aboutShown = false, double scale = 1.0);

// Screenshots go beside the build (never into the sources).
std::string ArtefactPath(const std::string& name);
bool WritePng(const std::string& path, const Image& image);

// Messages. Every editor timer tick passing through here is counted and timed.
struct TickStats {
    int count = 0;
    double totalMs = 0.0;
    double maxMs = 0.0;
};
void PumpFor(int milliseconds);
// Until the queue is empty (a pending paint is handled on the way).
void Drain();
// Until `window` has had `ticks` more timer ticks; false on timeout.
bool PumpTicks(HWND window, int ticks, int timeoutMs = 3000);
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 3000);
TickStats Ticks(HWND window);
// Paint messages handed to `window` so far.
int PaintsSeen(HWND window);
void ResetTicks(HWND window);

// System input (SendInput), at screen positions.
namespace input {
void MoveTo(POINT screen);
void Button(bool right, bool down);
void Click(POINT screen, bool right = false);
void DoubleClick(POINT screen);
// Lets go of the left button away from every editor (after a failed drag).
void ReleaseButtons();
void Wheel(POINT screen, int delta);
void Key(WORD virtualKey, bool down);
void Tap(WORD virtualKey);
void Type(const char* text);
// A click on the middle of a window (a box, a list).
void ClickInto(HWND window);
// Replaces the focused box's line (up to 12 characters) by `text`.
void ReplaceText(const char* text);
} // namespace input

// Windows created on this thread while one of these lives, as they were asked
// for (before any control adjusts itself).
struct CreatedWindow {
    std::string className;
    DWORD style;
    int x, y, width, height;
    HWND parent;
    INT_PTR id;
};
class CreationRecorder {
public:
    CreationRecorder();
    ~CreationRecorder();
    CreationRecorder(const CreationRecorder&) = delete;
    CreationRecorder& operator=(const CreationRecorder&) = delete;
    // The last window of that class made, or null.
    const CreatedWindow* Last(const char* className) const;

private:
    HHOOK hook;
};

// Resources of the process, to see that nothing leaks.
int LiveGdiObjects();
int LiveWindows();
std::size_t CommittedBytes();
bool EditorClassRegistered();

// The host's one top-level window.
HWND HostMainWindow();

// A window of the host inside its main window, at a screen position: the parent
// of an editor.
class Frame {
public:
    Frame(int x, int y, int w = 480, int h = 420);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    HWND Handle() const { return hwnd; }
    void Destroy();

private:
    HWND hwnd = nullptr;
};

// One plug-in instance of the library with a frame its editor opens in.
class EditorSession {
public:
    explicit EditorSession(int screenX = 40, int screenY = 140, int frameWidth = 480, int frameHeight = 420);
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    bool Open();
    void Close();
    // The editor's child window in the frame, or null.
    HWND Editor() const;
    // A point of the editor in screen coordinates.
    POINT Screen(int x, int y) const;
    POINT Centre(const IRectangle& r) const { return Screen((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    Values Current() const;
    // Gives keyboard input to the frame (and so to the editor's boxes).
    void Activate() const;
    // Processes a block of a steady test signal and returns the left output.
    std::vector<float> ProcessBlock(int frames = 512);

    vsthost::Host host;
    Frame frame;
    vsthost::Instance instance;
    int x;
    int y;
};

// Editor areas of the amplifier's panel.
constexpr IRectangle kSwitchArea{139, 35, 169, 65};
constexpr IRectangle KnobArea(int knob) { return {177 + 40 * knob, 29, 213 + 40 * knob, 65}; }
constexpr IRectangle kAboutArea{19, 97, 410, 318};
constexpr IRectangle kLogoArea{24, 282, 54, 312};

// The host calls an editor gesture makes: begin, automate and end edits.
struct EditCall {
    VstInt32 opcode;
    VstInt32 index;
    float value;
    bool operator==(const EditCall&) const = default;
};
std::vector<EditCall> EditCalls(const vsthost::Host& host);
// The same as texts for the bracket check: "begin 1", "automate 1 0.250", "end 1".
std::vector<std::string> EditReports(const vsthost::Host& host);
std::string Describe(const std::vector<EditCall>& calls);
void PrintTo(const EditCall& call, std::ostream* out);

} // namespace wintest
