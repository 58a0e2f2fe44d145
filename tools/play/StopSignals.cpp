/*
 * Turns SIGINT and SIGTERM into a flag that StopRequested polls; SIGPIPE is ignored, so a write to
 * a closed pipe returns an error instead of ending the process.
 */
#include "StopSignals.h"

#include <csignal>

namespace play {
namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnStop(int) { stopRequested = 1; }

} // namespace

void InstallStopSignals()
{
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool StopRequested() { return stopRequested != 0; }

} // namespace play
