/*
 * Tests host detection and trace timestamps. HostKindFromName maps a product string to a Host
 * constant by a case-insensitive substring search, where earlier table entries win. SetHost on a
 * TestEffect stores that kind and the version, so QueryHost stops returning -1.
 * FormatTraceTimestamp writes a "YYYYMMDD HH:MM " prefix followed by the capital letters of a zone
 * name into a bounded buffer. TraceTimestamp fills one shared buffer with the current time.
 */
#include "IHostIdentity.h"
#include "ITrace.h"
#include "TestEffect.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <string>

TEST(HostIdentity, RealProductStrings)
{
    // Product strings as hosts send them: the bare product name.
    struct Case {
        const char* product;
        int kind;
    };
    const Case cases[] = {
        {"REAPER", HostReaper},
        {"Reaper", HostReaper},
        {"reaper", HostReaper},
        {"Cubase", HostCubase},
        {"CUBASE", HostCubase},
        {"Cubase VST", HostCubase},
        {"Nuendo", HostNuendo},
        {"Live", HostLive},
        {"LIVE", HostLive},
        {"Samplitude", HostSamplitude},
        {"Samplitude Pro X", HostSamplitude},
        {"Audition", HostAudition},
        {"SAWStudio", HostSawStudio},
        {"SawStudio", HostSawStudio},
        {"Forte", HostForte},
        {"Chainer", HostChainer},
        {"Orion", HostOrion},
        {"Logic Pro", HostLogic},
        {"Logic Pro X", HostLogic},
        {"Melodyne", HostMelodyne},
        {"Cakewalk", HostCakewalk},
        {"Digital Performer", HostDigital},
        // Two texts in one name: the earlier table entry wins.
        {"Nuendo Live", HostNuendo},
        // A name that merely contains one of the texts is taken for that host.
        {"LiveProfessor", HostLive},
        // Known hosts whose names hold none of the texts.
        {"Ardour", HostUnknown},
        {"Bitwig Studio", HostUnknown},
        {"Studio One", HostUnknown},
        {"FL Studio", HostUnknown},
        {"Pro Tools", HostUnknown},
        {"SONAR", HostUnknown},
        {"WaveLab", HostUnknown},
        {"Sound Forge", HostUnknown},
        {"Tracktion", HostUnknown},
        {"Renoise", HostUnknown},
        {"", HostUnknown},
        {nullptr, HostUnknown},
    };
    // Null is passed straight in, so the lookup must treat it as no match.
    for (const Case& c : cases) EXPECT_EQ(HostKindFromName(c.product), c.kind) << (c.product ? c.product : "(null)");
}

TEST(HostIdentity, LongProductTextsAreHandledSafely)
{
    // The match sits at the start of a 2006-byte string. A 5000-byte string with no match must
    // still come back as HostUnknown.
    const std::string longName = "REAPER" + std::string(2000, 'z');
    EXPECT_EQ(HostKindFromName(longName.c_str()), HostReaper);
    const std::string noMatch(5000, 'q');
    EXPECT_EQ(HostKindFromName(noMatch.c_str()), HostUnknown);
}

TEST(HostIdentity, LowerCaseCopy)
{
    char out[32];
    LowerCaseCopy(out, sizeof out, "ReAPer 5.0 (x64)!");
    EXPECT_STREQ(out, "reaper 5.0 (x64)!");
    LowerCaseCopy(out, sizeof out, "\xC4\xD6 ABC");
    EXPECT_STREQ(out, "\xC4\xD6 abc"); // bytes outside A-Z are left alone
    LowerCaseCopy(out, sizeof out, nullptr);
    EXPECT_STREQ(out, "");

    char small[8];
    std::memset(small, '#', sizeof small);
    // A size of 4 leaves room for three characters and a terminator, so "CUBASE" becomes "cub" and
    // nothing past index 3 is written.
    LowerCaseCopy(small, 4, "CUBASE");
    EXPECT_STREQ(small, "cub");
    EXPECT_EQ(small[4], '#');
}

TEST(HostIdentity, SetHostStoresKindAndVersionOnce)
{
    TestEffect fx;
    EXPECT_EQ(fx.QueryHost(), -1);
    // The version is stored exactly as passed; only the kind is derived from the name.
    fx.SetHost("REAPER", 0x050003);
    EXPECT_EQ(fx.hostKind, HostReaper);
    EXPECT_EQ(fx.hostVersion, 0x050003);
    EXPECT_EQ(fx.QueryHost(), HostReaper);
}

TEST(HostIdentity, UnknownOrEmptyProductStillCountsAsAsked)
{
    for (const char* product : {"", "Ardour", static_cast<const char*>(nullptr)}) {
        TestEffect fx;
        fx.SetHost(product, 0);
        EXPECT_EQ(fx.hostKind, HostUnknown);
        EXPECT_EQ(fx.QueryHost(), HostUnknown); // not -1: the host is not asked again
    }
}

namespace {
// Seconds are fixed at 42, a value the formatted text must leave out. A negative tm_isdst means
// daylight-saving information is unknown.
std::tm MakeTime(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = 42;
    t.tm_isdst = -1;
    return t;
}
} // namespace

TEST(TraceTimestamp, FormatsDateTimeAndZoneCapitals)
{
    struct Case {
        std::tm when;
        const char* zone;
        const char* text;
    };
    // Only the A-Z characters of the zone name are kept. "Coordinated Universal Time" gives CUT,
    // "GMT+01:00" gives GMT, and "est" gives nothing, which leaves only the trailing space.
    const Case cases[] = {
        {MakeTime(2021, 3, 3, 9, 5), "Pacific Standard Time", "20210303 09:05 PST"},
        {MakeTime(2021, 3, 3, 9, 5), "PST", "20210303 09:05 PST"},
        {MakeTime(1999, 12, 31, 23, 59), "Coordinated Universal Time", "19991231 23:59 CUT"},
        {MakeTime(2024, 1, 1, 0, 0), "GMT+01:00", "20240101 00:00 GMT"},
        {MakeTime(2024, 1, 1, 0, 0), "est", "20240101 00:00 "},
        {MakeTime(2024, 1, 1, 0, 0), "", "20240101 00:00 "},
        {MakeTime(2024, 1, 1, 0, 0), nullptr, "20240101 00:00 "},
    };
    for (const Case& c : cases) {
        char out[64];
        FormatTraceTimestamp(c.when, c.zone, out, sizeof out);
        EXPECT_STREQ(out, c.text) << (c.zone ? c.zone : "(null)");
    }
}

TEST(TraceTimestamp, FormattingStaysInsideTheOutput)
{
    const std::tm when = MakeTime(2021, 3, 3, 9, 5);
    char out[16];
    std::memset(out, '#', sizeof out);
    // A size of 10 fits "20210303 " (nine characters) plus the terminator. Output stops after the
    // space, and bytes 10..15 stay untouched.
    FormatTraceTimestamp(when, "Pacific Standard Time", out, 10);
    EXPECT_STREQ(out, "20210303 ");
    for (int k = 10; k < 16; ++k) EXPECT_EQ(out[k], '#');

    // 500 capitals cannot fit in 256 bytes, so the zone part is cut short but the result stays
    // terminated.
    const std::string manyCapitals(500, 'Z');
    char wide[256];
    FormatTraceTimestamp(when, manyCapitals.c_str(), wide, sizeof wide);
    EXPECT_EQ(std::string(wide).substr(0, 15), "20210303 09:05 ");
    EXPECT_LT(std::strlen(wide), sizeof wide);

    char untouched = '#';
    // A size of zero writes nothing, not even a terminator.
    FormatTraceTimestamp(when, "UTC", &untouched, 0);
    EXPECT_EQ(untouched, '#');
}

TEST(TraceTimestamp, CurrentTimeHasTheFixedShape)
{
    const char* first = TraceTimestamp();
    ASSERT_NE(first, nullptr);
    const std::string text = first;
    // The first 15 characters must follow the fixed shape, and any remaining characters must be
    // capitals taken from the zone name.
    ASSERT_GE(text.size(), 15u) << text;
    const std::string shape = "DDDDDDDD DD:DD ";
    for (std::size_t k = 0; k < shape.size(); ++k) {
        if (shape[k] == 'D') EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[k]))) << text;
        else EXPECT_EQ(text[k], shape[k]) << text;
    }
    for (std::size_t k = 15; k < text.size(); ++k)
        EXPECT_TRUE(text[k] >= 'A' && text[k] <= 'Z') << "zone part of '" << text << "'";
    // A loose check that the year came from a real clock.
    EXPECT_GE(std::stoi(text.substr(0, 4)), 2020);
    // One shared buffer that every call rewrites.
    EXPECT_EQ(TraceTimestamp(), first);
}
