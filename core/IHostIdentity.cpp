// Continues IEffectBase: identifying the host.
#include "IEffectBase.h"
#include "IHostIdentity.h"
#include "ITrace.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {
// Pairs a lower-case substring with the host kind it identifies.
struct HostEntry {
    const char* text;
    int kind;
};
// Searched in this order; the first text found anywhere in the name wins.
constexpr HostEntry hostTable[] = {
    {"cubase", HostCubase},       {"reaper", HostReaper},       {"nuendo", HostNuendo},
    {"cakewalk", HostCakewalk},   {"samplitude", HostSamplitude}, {"fruity", HostFruity},
    {"live", HostLive},           {"melodyne", HostMelodyne},   {"vstmanlib", HostVstManLib},
    {"aulab", HostAulab},         {"forte", HostForte},         {"chainer", HostChainer},
    {"audition", HostAudition},   {"orion", HostOrion},         {"sawstudio", HostSawStudio},
    {"logic", HostLogic},         {"digital", HostDigital},
};
} // namespace

// Copies at most destSize - 1 characters lowered through tolower and always terminates dest; a
// null source gives an empty string, e.g. destSize 4 and "Cubase" give "cub".
void LowerCaseCopy(char* dest, std::size_t destSize, const char* source)
{
    if (!dest || destSize == 0) return;
    std::size_t n = 0;
    if (source)
        for (; n + 1 < destSize && source[n]; ++n)
            dest[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(source[n])));
    dest[n] = '\0';
}

// Only the first 263 characters of the product text are searched. Table order settles a name that
// matches several entries: one containing both "reaper" and "cubase" yields HostCubase.
int HostKindFromName(const char* productText)
{
    char lower[264];
    LowerCaseCopy(lower, sizeof lower, productText);
    for (const HostEntry& e : hostTable)
        if (std::strstr(lower, e.text)) return e.kind;
    return HostUnknown;
}

// Stores the packed version and kind; the traced text takes the top 16 bits as major and bits 8 to
// 15 as minor, e.g. 0x00030A00 gives "v3.10".
void IEffectBase::SetHost(const char* productText, int packedVersion)
{
    const int kind = HostKindFromName(productText);
    hostVersion = packedVersion;
    hostKind = kind;
    char versionText[32];
    std::snprintf(versionText, sizeof versionText, "v%u.%d",
                  static_cast<unsigned>(packedVersion) >> 16, (packedVersion >> 8) & 0xFF);
    Trace("IEffectBase::SetHost", __LINE__, "host_%sknown:%s:%s", kind == HostUnknown ? "un" : "",
          productText ? productText : "", versionText);
}
