/*
 * Measures how a steady note's power splits between harmonic bands and everything else.
 * AnalyseNote takes the tail of the signal, applies a four-term Blackman-Harris window and runs an
 * in-place radix-2 FFT. It then assigns each bin from 20 Hz up to half the rate either to its
 * nearest harmonic's band or to the remainder. NoteSpectrum's methods turn those power sums into
 * dB ratios.
 */
#include "Spectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace render::measure {
namespace {

// In place, radix 2; `data.size()` is a power of two.
void Fft(std::vector<std::complex<double>>& data)
{
    const std::size_t n = data.size();
    // The bit-reversal permutation puts the data in the order the in-place butterflies need;
    // swapping only when i < j swaps each pair once.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(data[i], data[j]);
    }
    // Each stage doubles the butterfly span, combining halves with twiddle factors e^(-2πik/len).
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        for (std::size_t i = 0; i < n; i += len) {
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
                const std::complex<double> a = data[i + k], b = data[i + k + len / 2] * w;
                data[i + k] = a + b;
                data[i + k + len / 2] = a - b;
            }
        }
    }
}

// Four-term Blackman-Harris: side lobes below -92 dB, main lobe 4 bins each side.
double Window(std::size_t i, std::size_t n)
{
    const double x = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
}

// Bins either side of a harmonic that count as the harmonic: the window's main
// lobe and a little of its skirt.
constexpr double kLobeBins = 6.0;
constexpr double kLowestHz = 20.0;

} // namespace

double NoteSpectrum::AliasingDb() const { return 10.0 * std::log10(otherPower / harmonicPower); }

double NoteSpectrum::HarmonicDb(int h) const
{
    return 10.0 * std::log10(harmonics[static_cast<std::size_t>(h - 1)] / harmonics[0]);
}

NoteSpectrum AnalyseNote(const std::vector<double>& signal, double rate, double f0)
{
    std::size_t n = 1;
    while (n * 2 <= std::min<std::size_t>(signal.size(), 65536)) n *= 2;
    std::vector<std::complex<double>> data(n);
    const std::size_t offset = signal.size() - n;
    for (std::size_t i = 0; i < n; ++i) data[i] = signal[offset + i] * Window(i, n);
    Fft(data);

    const double binHz = rate / static_cast<double>(n);
    // This counts the harmonics whose band fits below Nyquist. For example, at 44100 Hz with n =
    // 32768 (bins of about 1.346 Hz) and f0 = 110, (22050 − 8.07) / 110 ≈ 200.4 gives 200.
    const int count = static_cast<int>(std::floor((rate / 2.0 - kLobeBins * binHz) / f0));
    NoteSpectrum s;
    s.harmonics.assign(static_cast<std::size_t>(std::max(count, 1)), 0.0);
    // Bins below 20 Hz are skipped; here that starts at ceil(20 / 1.346) = 15.
    for (std::size_t k = static_cast<std::size_t>(std::ceil(kLowestHz / binHz)); k < n / 2; ++k) {
        const double power = std::norm(data[k]);
        const double h = std::round(static_cast<double>(k) * binHz / f0);
        // A bin counts as harmonic when its nearest harmonic is in 1..count and the bin lies
        // within kLobeBins of that harmonic's exact bin position.
        const bool near = h >= 1.0 && h <= count && std::abs(static_cast<double>(k) - h * f0 / binHz) <= kLobeBins;
        if (near) {
            s.harmonics[static_cast<std::size_t>(h) - 1] += power;
            s.harmonicPower += power;
        } else {
            s.otherPower += power;
        }
    }
    return s;
}

} // namespace render::measure
