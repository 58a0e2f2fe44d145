#pragma once
// The plug-in's editor in a top-level X11 window titled "Tarnwell", as a Linux
// host frames it. Every X and editor call happens on the thread that made the
// object.
#include "Instance.h"

#include <string>

struct _XDisplay;

namespace play {

class PanelWindow {
public:
    explicit PanelWindow(vsthost::Instance& plugin) : plugin_(plugin) {}
    ~PanelWindow() { Close(); }
    PanelWindow(const PanelWindow&) = delete;
    PanelWindow& operator=(const PanelWindow&) = delete;

    // Connects to the X server, maps the window at the editor's size and opens
    // the editor in it. False, with Problem(), when either fails.
    bool Open();
    // Handles the window's events and idles the editor for up to `milliseconds`;
    // false once the user closed the window.
    bool Run(int milliseconds);
    // Closes the editor, then the window and the connection.
    void Close();

    const std::string& Problem() const { return problem_; }

private:
    vsthost::Instance& plugin_;
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    unsigned long deleteAtom_ = 0;
    bool editorOpen_ = false;
    bool closedByUser_ = false;
    bool destroyed_ = false; // by someone else, with the editor inside
    std::string problem_;
};

} // namespace play
