// Keeps X errors of the editor's own display connection away from the process's
// error handler: the default one ends the process, and the handler belongs to
// the host anyway. A parent window the host has already destroyed, or a bad
// window id, must fail an operation, not take the host down.
#include "X11Native.h"

// The per-connection error hook lives in Xlib's internal header; only this file
// includes it.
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

int CountError(Display* display, xError*, XExtCodes*, int* result)
{
    std::lock_guard<std::mutex> hold(trapMutex);
    ++Counts()[display];
    *result = 0;
    return 1; // handled: the process-wide handler is not called
}
} // namespace

namespace x11 {

bool TrapErrors(Display* display)
{
    XExtCodes* codes = XAddExtension(display);
    if (!codes) return false;
    {
        std::lock_guard<std::mutex> hold(trapMutex);
        Counts()[display] = 0;
    }
    XESetError(display, codes->extension, CountError);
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
