#pragma once

// Diagnostic hook at fixed points of the plug-in. This build writes nothing, but
// the arguments are still evaluated at every call.
inline void Trace(const char* /*function*/, int /*line*/, const char* /*format*/, ...) {}

// Current local time as "YYYYMMDD HH:MM " followed by the capitals of the time
// zone's name, in one process-wide buffer that every call overwrites.
const char* TraceTimestamp();

struct tm;
// The formatting behind TraceTimestamp, for a given time and zone name.
void FormatTraceTimestamp(const struct tm& localTime, const char* zoneName, char* out, unsigned outSize);
