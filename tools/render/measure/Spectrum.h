#pragma once
// What a render does to a steady note: its harmonics, and the energy between
// them that clipping folds back from above half the sample rate.
#include <vector>

namespace render::measure {

struct NoteSpectrum {
    // Power in the bands around f0, 2 f0, ... below half the rate; index 0 is f0.
    std::vector<double> harmonics;
    double harmonicPower = 0.0;
    // Power everywhere else above 20 Hz: aliases, noise.
    double otherPower = 0.0;

    // Non-harmonic power against the harmonics', in dB (-20 means 20 dB below).
    double AliasingDb() const;
    // Harmonic h (1 = the fundamental) against the fundamental, in dB.
    double HarmonicDb(int h) const;
};

// The spectrum of the longest power-of-two stretch (at most 65536 samples) at
// the end of `signal`, windowed; `f0` in Hz at `rate`.
NoteSpectrum AnalyseNote(const std::vector<double>& signal, double rate, double f0);

} // namespace render::measure
