/*
 * Feeds a unit impulse into input 0 for several parameter sets and rates and compares the first
 * four frames of output 0 with stored references to ten significant digits, also requiring output
 * 1 to be identical.
 */
#include "AmpTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <string>

namespace {
// values gives the five parameter values in index order, Level, Drive, Low, High and Channel;
// expected gives output frames 0 to 3.
struct ReferenceCase {
    const char* name;
    double rate;
    double values[5];
    double expected[4];
};

const ReferenceCase referenceCases[] = {
    {"clean defaults", 44100.0, {0.5, 0.5, 0.5, 0.5, 0}, {0.3131182577, 0.9360468409, 1.017320555, 0.3295369845}},
    {"dirty defaults", 44100.0, {0.5, 0.5, 0.5, 0.5, 1}, {0.01266966944, 0.04111398448, 0.08061889132, 0.1226749401}},
    {"clean extremes", 44100.0, {1, 1, 0, 1, 0}, {1.151158251, 3.789058648, 4.541973757, 1.249225126}},
    {"dirty extremes", 44100.0, {1, 1, 0, 1, 1}, {0.04975515026, 0.171341856, 0.3390776428, 0.4986611563}},
    {"clean at 48 kHz", 48000.0, {0.5, 0.5, 0.5, 0.5, 0}, {0.272214404, 0.8450906414, 1.007099178, 0.4912244487}},
};

// Ten significant digits, as the reference values are given.
bool SameToTenDigits(double actual, double expected)
{
    char a[32], b[32];
    // "%.9e" prints one digit before the point and nine after it, ten significant digits in all,
    // so two values match only if they round alike: 0.3131182577 prints as 3.131182577e-01.
    std::snprintf(a, sizeof a, "%.9e", actual);
    std::snprintf(b, sizeof b, "%.9e", expected);
    return std::string(a) == std::string(b);
}
} // namespace

TEST(SignalChain, ReferenceImpulseResponses)
{
    for (const ReferenceCase& c : referenceCases) {
        SCOPED_TRACE(c.name);
        TarnwellAmp amp(nullptr);
        PrepareReference(amp, c.rate, c.values);
        const AmpRun run = RunDoubleBlock(amp, {1, 0, 0, 0}, {0, 0, 0, 0});
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(SameToTenDigits(run.out0[i], c.expected[i]))
                << "frame " << i << ": " << std::setprecision(12) << run.out0[i] << " vs " << c.expected[i];
            EXPECT_EQ(run.out0[i], run.out1[i]);
        }
    }
}
