/*
 * Brings the amplifier's state up and keeps it matched to the sample rate. Initialise seeds a
 * state with zero coefficients and an empty noise table. Reset refills the noise table on every
 * call, but redesigns the filter bank only when the rate differs from the one last designed for.
 * On a redesign the fixed slots are written first and the two tone slots after them, because
 * clearing the bank erases those as well.
 */
#include "AmpModel.h"
#include "FilterDesign.h"

#include <cmath>
#include <cstring>
#include <limits>

std::atomic<std::uint32_t> denormalSeed{1};

void AmpModel::Initialise(double rate, double level, double drive)
{
    processRate = rate;
    // NaN never equals a rate, so the first reset designs every filter.
    designedRate = std::numeric_limits<double>::quiet_NaN();
    SetLevel(level);
    SetDrive(drive);
    // Until the first Reset the table adds nothing to the input, and because bank.Clear leaves
    // every coefficient at zero, every BiquadStep returns 0.
    std::memset(NoiseTable, 0, sizeof NoiseTable);
    bank.Clear();
    overloadResets = 0;
}

void AmpModel::RegenerateNoise()
{
    // Each entry is the running single-precision sum of all the tiny values drawn so far, not a
    // single draw, and the final seed is written back for the next call.
    std::uint32_t s = denormalSeed.load(std::memory_order_relaxed);
    float r = 0.0f;
    for (int i = 0; i < NoiseLength; ++i) {
        s = s * 1234567u + 890123u;
        // Keep the sign and seven fraction bits, force the exponent to 2^-67.
        const std::uint32_t pattern = (s & 0x9E7F0000u) | 0x1E000000u;
        float n;
        std::memcpy(&n, &pattern, sizeof n);
        r = r + n;
        NoiseTable[i] = static_cast<double>(r);
    }
    denormalSeed.store(s, std::memory_order_relaxed);
}

bool AmpModel::Reset(double rate, double low, double high)
{
    processRate = rate;
    RegenerateNoise();
    if (processRate == designedRate) return false; // NaN on either side counts as a new rate
    // Clearing wipes coefficients and memories alike, so the fixed designs and then both tone
    // slots, from the current Low and High values, must all be rewritten before the next block.
    designedRate = processRate;
    bank.Clear();
    DesignFixedFilters();
    DesignLow(low);
    DesignHigh(high);
    return true;
}

void AmpModel::DesignFixedFilters()
{
    using namespace FilterDesign;
    const double r = processRate;
    const double k14 = BandwidthTerm(1.4);
    // This yields the A = 10^(dB/40) that the designs take: gain(12) is 10^0.3, about 1.995, and
    // gain(-24) is 10^-0.6, about 0.251.
    auto gain = [](double dB) { return std::pow(10.0, dB / 40.0); };

    LowPass(bank, 0, AngularFrequency(650.0), k14, r);
    LowPass(bank, 1, AngularFrequency(2000.0), k14, r);
    HighShelf(bank, 2, AngularFrequency(3100.0), gain(12.0), r);
    HighPass(bank, 3, AngularFrequency(730.0), k14, r);
    LowPass(bank, 4, AngularFrequency(650.0), k14, r);
    HighShelf(bank, 5, AngularFrequency(9000.0), gain(-24.0), r);
    LowShelf141(bank, 11, AngularFrequency(700.0), gain(9.0), r);
    Peaking(bank, 12, AngularFrequency(60.0), BandwidthTerm(1.0), gain(19.0), r);
    Peaking(bank, 13, AngularFrequency(3000.0), BandwidthTerm(1.8), gain(16.5), r);
    Peaking(bank, 14, AngularFrequency(750.0), BandwidthTerm(1.0), gain(5.7), r);
    Peaking(bank, 15, AngularFrequency(1200.0), BandwidthTerm(0.5), gain(2.7), r);
    Peaking(bank, 16, AngularFrequency(3500.0), BandwidthTerm(0.4), gain(2.4), r);
    Peaking(bank, 17, AngularFrequency(200.0), BandwidthTerm(2.0), gain(10.0), r);
    Peaking(bank, 18, AngularFrequency(430.0), k14, gain(-4.5), r);
    HighPass(bank, 19, AngularFrequency(120.0), k14, r);
    LowPass(bank, 20, AngularFrequency(6150.0), k14, r);
    HighShelf(bank, 21, AngularFrequency(3100.0), gain(18.9), r);

    OnePoleLowPass(bank.group1, 0, AngularFrequency(723.431), r);
    OnePoleLowPass(bank.group1, 1, AngularFrequency(2000.0), r);
    OnePoleLowPass(bank.group1, 2, AngularFrequency(2700.0), r);
    OnePoleLowPass(bank.group2, 0, AngularFrequency(720.484), r);
    OnePoleLowPass(bank.group2, 1, AngularFrequency(720.484), r);
    OnePoleLowPass(bank.group2, 2, AngularFrequency(723.431), r);
}
