#pragma once
// Ctrl-C and SIGTERM end tarnwell-play through its main loop, which saves the
// settings on the way out; the handler only raises a flag.
namespace play {

void InstallStopSignals();
// True once SIGINT or SIGTERM arrived.
bool StopRequested();

} // namespace play
