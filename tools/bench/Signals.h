#pragma once
// Input signals for the measurements, computed before any timing starts.
#include <cstdint>
#include <vector>

namespace bench {

constexpr double SampleRate = 44100.0;
constexpr int BlockSize = 512;

// Small deterministic generator, so every run and every machine gets the same input.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    std::uint64_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Uniform in [-1, 1).
    double Bipolar() { return static_cast<double>(Next() >> 11) * 0x1.0p-52 - 1.0; }
    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state;
};

// A guitar part, mono: plucked strings (single notes and strummed chords at standard
// tuning) with the pick's noise at each attack, normalised to `peakDb` dBFS. The
// length is `seconds` rounded up to whole blocks.
std::vector<float> GuitarSignal(double seconds, double peakDb);

// Full-scale white noise (peaks at 0 dBFS), whole blocks.
std::vector<float> NoiseBurst(double seconds);

// Number of frames in `seconds`, rounded up to whole blocks.
int WholeBlocks(double seconds);

double PeakDb(const std::vector<float>& signal);

} // namespace bench
