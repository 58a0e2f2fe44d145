#include "IEffectBase.h"
#include "IHostIdentity.h"
#include "ITrace.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {
struct HostEntry {
    const char* text;
    int kind;
};
// Searched in this order; the first text found anywhere in the name wins.
constexpr HostEntry hostTable[] = {
    {"cubase", 3},  {"reaper", 1},    {"nuendo", 4},    {"cakewalk", 5}, {"samplitude", 8},
    {"fruity", 7},  {"live", 9},      {"melodyne", 12}, {"vstmanlib", 13}, {"aulab", 14},
    {"forte", 15},  {"chainer", 16},  {"audition", 17}, {"orion", 18},   {"sawstudio", 20},
    {"logic", 21},  {"digital", 22},
};
} // namespace

void LowerCaseCopy(char* dest, std::size_t destSize, const char* source)
{
    if (!dest || destSize == 0) return;
    std::size_t n = 0;
    if (source)
        for (; n + 1 < destSize && source[n]; ++n)
            dest[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(source[n])));
    dest[n] = '\0';
}

int HostKindFromName(const char* productText)
{
    char lower[264];
    LowerCaseCopy(lower, sizeof lower, productText);
    for (const HostEntry& e : hostTable)
        if (std::strstr(lower, e.text)) return e.kind;
    return 0;
}

void IEffectBase::SetHost(const char* productText, int packedVersion)
{
    const int kind = HostKindFromName(productText);
    hostVersion = packedVersion;
    hostKind = kind;
    char versionText[32];
    std::snprintf(versionText, sizeof versionText, "v%u.%d",
                  static_cast<unsigned>(packedVersion) >> 16, (packedVersion >> 8) & 0xFF);
    Trace("IEffectBase::SetHost", __LINE__, "host_%sknown:%s:%s", kind == 0 ? "un" : "",
          productText ? productText : "", versionText);
}

void FormatTraceTimestamp(const struct tm& localTime, const char* zoneName, char* out, unsigned outSize)
{
    if (!out || outSize == 0) return;
    char when[64];
    if (std::strftime(when, sizeof when, "%Y%m%d %H:%M ", &localTime) == 0) when[0] = '\0';
    char capitals[64];
    std::size_t n = 0;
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
