/*
 * Builds the trace timestamp. The current local time comes from the platform's reentrant localtime
 * call and the zone name from strftime, and FormatTraceTimestamp joins them into one static
 * buffer.
 */
#include "ITrace.h"

#include <cstdio>
#include <ctime>

void FormatTraceTimestamp(const struct tm& localTime, const char* zoneName, char* out, unsigned outSize)
{
    if (!out || outSize == 0) return;
    char when[64];
    if (std::strftime(when, sizeof when, "%Y%m%d %H:%M ", &localTime) == 0) when[0] = '\0';
    char capitals[64];
    std::size_t n = 0;
    // Keeps only the capital letters of the zone name, so "Central European Summer Time" becomes
    // "CEST".
    for (const char* p = zoneName ? zoneName : ""; *p && n + 1 < sizeof capitals; ++p)
        if (*p >= 'A' && *p <= 'Z') capitals[n++] = *p;
    capitals[n] = '\0';
    std::snprintf(out, outSize, "%s%s", when, capitals);
}

const char* TraceTimestamp()
{
    static char text[128];
    const std::time_t now = std::time(nullptr);
    struct tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char zone[64];
    if (std::strftime(zone, sizeof zone, "%Z", &local) == 0) zone[0] = '\0';
    FormatTraceTimestamp(local, zone, text, sizeof text);
    return text;
}
