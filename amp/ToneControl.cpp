/*
 * Maps the 0..1 knob values to gains and designs the two tone slots. Low is a 500 Hz shelf
 * spanning -6 to +6 dB and High a 6 kHz peak spanning -9 to +9 dB, both flat at 0.5.
 */
#include "AmpModel.h"
#include "FilterDesign.h"

#include <cmath>

const double levelGainScale = 1.0 / (1.0 - std::exp(-3.0));

namespace {
constexpr int LowSlot = 8;
constexpr int HighSlot = 10;
} // namespace

double AmpModel::LevelGain(double level)
{
    // levelGainScale makes level 0 give exactly 0; level 0.5 gives about 0.024 and level 1 about
    // 0.059.
    return 1.0 - (1.0 - std::exp((1.0 - level * 0.25) * -3.0)) * levelGainScale;
}

void AmpModel::DesignLow(double low)
{
    const double A = std::pow(10.0, (low * 12.0 - 6.0) / 40.0);
    FilterDesign::LowShelf141(bank, LowSlot, FilterDesign::AngularFrequency(500.0), A, processRate);
}

void AmpModel::DesignHigh(double high)
{
    const double A = std::pow(10.0, (high * 18.0 - 9.0) / 40.0);
    FilterDesign::Peaking(bank, HighSlot, FilterDesign::AngularFrequency(6000.0), FilterDesign::BandwidthTerm(2.0),
                          A, processRate);
}
