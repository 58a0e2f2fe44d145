// Keeps X errors of the editor's own display connection away from the process's
// error handler: the default one ends the process, and the handler belongs to
// the host anyway. A parent window the host has already destroyed, or a window
// that went before the editor read its DestroyNotify, must fail an operation,
// not take the host down.
//
// Xlib turns every error it reads from a connection, whether while waiting for
// a reply or among the events, into an XErrorEvent through that connection's
// table of error converters before it calls the process-wide handler; a
// converter that answers False drops the error there. The trap puts its own
// converter in every slot of this connection's table.
#include "EditorNativeX11.h"

// The per-connection converter table is set through Xlib's internal header;
// only this file includes it.
#include <X11/Xlibint.h>

#include <map>
#include <mutex>

namespace {
std::mutex trapMutex;
std::map<Display*, unsigned long>& Counts()
{
    static std::map<Display*, unsigned long> counts;
    return counts;
}

Bool CountError(Display* display, XErrorEvent*, xError*)
{
    std::lock_guard<std::mutex> hold(trapMutex);
    ++Counts()[display];
    return False; // dropped: the process-wide handler is not called
}
} // namespace

namespace x11 {

bool TrapErrors(Display* display)
{
    {
        std::lock_guard<std::mutex> hold(trapMutex);
        Counts()[display] = 0;
    }
    // Error code 0 is no error; every other byte value may come, core or extension.
    for (int code = 1; code < 256; ++code) XESetWireToError(display, code, CountError);
    return true;
}

void ReleaseErrorTrap(Display* display)
{
    std::lock_guard<std::mutex> hold(trapMutex);
    Counts().erase(display);
}

unsigned long ErrorCount(Display* display)
{
    std::lock_guard<std::mutex> hold(trapMutex);
    auto found = Counts().find(display);
    return found == Counts().end() ? 0 : found->second;
}

} // namespace x11
