#pragma once
#include "FilterBank.h"

// Filter designs: each writes the five normalised coefficients (or the one-pole
// pair) of one slot and leaves its memories alone. W is 2*pi*f0, k the bandwidth
// term (ln 2 / 2) * octaves, A = 10^(dB/40).
namespace FilterDesign {
constexpr double TwoPi = 6.283185307179586;
constexpr double HalfLn2 = 0.34657359027997264;

inline constexpr double AngularFrequency(double hz) { return TwoPi * hz; }
inline constexpr double BandwidthTerm(double octaves) { return HalfLn2 * octaves; }

void LowPass(FilterBank& bank, int slot, double W, double k, double rate);
void HighPass(FilterBank& bank, int slot, double W, double k, double rate);
void Peaking(FilterBank& bank, int slot, double W, double k, double A, double rate);
void HighShelf(FilterBank& bank, int slot, double W, double A, double rate);
void LowShelf141(FilterBank& bank, int slot, double W, double A, double rate);
void OnePoleLowPass(FilterBank::OnePoleGroup& group, int slot, double W, double rate);
} // namespace FilterDesign
