#include "DemoPhrase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

// Each plucked note is a waveguide string (Karplus-Strong, extended): a delay line
// of one period whose loop holds a two-tap low-pass (the frequency-dependent loss
// of a real string) and a first-order all-pass that supplies the fractional part
// of the period, so notes are in tune. A string is set going by a short burst of
// low-passed noise shaped like a pick stroke: brighter for harder picking, decaying
// over one period, with the comb notch of the picking point. The sum of all strings
// then goes through a pickup resonance and a little body warmth.

namespace render {
namespace {

constexpr double kPi = 3.14159265358979323846;

// splitmix64: fixed output for a fixed seed on every platform, unlike the
// distributions of <random>.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double Symmetric() { return 2.0 * Uniform() - 1.0; }

private:
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t state_;
};

// Standard tuning, low E to high E, as MIDI note numbers.
constexpr std::array<int, 6> kOpenStrings = {40, 45, 50, 55, 59, 64};
constexpr int X = -1; // string not played
using Shape = std::array<int, 6>;

struct Pluck {
    double start;    // seconds
    double stop;     // seconds; the string is damped from here on
    int string;      // 0 = low E
    int midi;
    double cents;    // small human detune
    double velocity; // 0..1
    bool palmMuted;
};

// The riff written in beats, turned into timed plucks with a player's small
// irregularities.
class Score {
public:
    Score(double bpm, double leadIn) : beat_(60.0 / bpm), leadIn_(leadIn) {}

    void Note(double at, int string, int fret, double beats, double velocity, bool palm = false)
    {
        const double t = Time(at) + rng_.Symmetric() * 0.004;
        Add(t, t + beats * beat_, string, fret, velocity * (1.0 + 0.05 * rng_.Symmetric()), palm);
    }

    // One stroke across the strings of `shape`; a down stroke starts at the low string.
    void Strum(double at, const Shape& shape, bool down, double beats, double velocity, bool palm = false)
    {
        const double spread = palm ? 0.004 : down ? 0.011 : 0.008;
        double t = Time(at) + rng_.Symmetric() * 0.004;
        const double end = Time(at) + beats * beat_;
        for (int k = 0; k < 6; ++k) {
            const int s = down ? k : 5 - k;
            if (shape[static_cast<std::size_t>(s)] < 0) continue;
            // The pick loses a little force as it crosses the strings.
            const double v = velocity * (1.0 - 0.03 * k) * (1.0 + 0.06 * rng_.Symmetric());
            Add(t, end, s, shape[static_cast<std::size_t>(s)], v, palm);
            t += spread * (1.0 + 0.25 * rng_.Symmetric());
        }
    }

    double Time(double beats) const { return leadIn_ + beats * beat_; }

    // A string sounds one note at a time: each pluck ends when the next one on its
    // string begins.
    std::vector<Pluck> Finish()
    {
        std::stable_sort(plucks_.begin(), plucks_.end(),
                         [](const Pluck& a, const Pluck& b) { return a.start < b.start; });
        for (std::size_t i = 0; i < plucks_.size(); ++i)
            for (std::size_t j = i + 1; j < plucks_.size(); ++j)
                if (plucks_[j].string == plucks_[i].string) {
                    plucks_[i].stop = std::min(plucks_[i].stop, plucks_[j].start);
                    break;
                }
        return plucks_;
    }

private:
    void Add(double start, double stop, int string, int fret, double velocity, bool palm)
    {
        plucks_.push_back({start, stop, string, kOpenStrings[static_cast<std::size_t>(string)] + fret,
                           rng_.Symmetric() * 1.5, std::clamp(velocity, 0.1, 1.0), palm});
    }

    double beat_;
    double leadIn_;
    Random rng_{0x7A72'6E77'656C'6C01ull};
    std::vector<Pluck> plucks_;
};

constexpr double kBpm = 112.0;
constexpr double kLeadIn = 0.12; // seconds of silence before the first stroke
constexpr double kRingOut = 2.5; // seconds the last chord rings
constexpr double kFadeOut = 0.4;
constexpr double kRiffBeats = 16.0;

// Em | C | G | D | Em: strummed chords, palm-muted chugs and single-note runs.
std::vector<Pluck> Riff()
{
    const Shape Em = {0, 2, 2, 0, 0, 0};
    const Shape EmTop = {X, X, 2, 0, 0, 0};
    const Shape C5 = {X, 3, 5, 5, X, X};
    const Shape C = {X, 3, 2, 0, 1, 0};
    const Shape G = {3, 2, 0, 0, 0, 3};
    const Shape D5 = {X, 5, 7, 7, X, X};
    const Shape D = {X, X, 0, 2, 3, 2};
    const Shape DTop = {X, X, X, 2, 3, 2};
    const bool down = true, up = false, palm = true;

    Score s(kBpm, kLeadIn);
    // Bar 1, E minor: open chord, a light up-stroke, two chugs, a walk G - B up to C.
    s.Strum(0.0, Em, down, 1.5, 0.95);
    s.Strum(1.5, EmTop, up, 0.5, 0.55);
    s.Note(2.0, 0, 0, 0.5, 0.80, palm);
    s.Note(2.5, 0, 0, 0.5, 0.75, palm);
    s.Note(3.0, 0, 3, 0.5, 0.85);
    s.Note(3.5, 1, 2, 0.5, 0.85);
    // Bar 2, C: power chord, chugs, open chord, walk E - F# up to G.
    s.Strum(4.0, C5, down, 1.0, 0.95);
    s.Strum(5.0, C5, down, 0.5, 0.70, palm);
    s.Strum(5.5, C5, down, 0.5, 0.65, palm);
    s.Strum(6.0, C, down, 1.0, 0.85);
    s.Note(7.0, 0, 0, 0.5, 0.75, palm);
    s.Note(7.5, 0, 2, 0.5, 0.80);
    // Bar 3, G: open chord left ringing, then a run G A B D.
    s.Strum(8.0, G, down, 2.0, 1.0);
    s.Note(10.0, 3, 0, 0.5, 0.80);
    s.Note(10.5, 3, 2, 0.5, 0.80);
    s.Note(11.0, 4, 0, 0.5, 0.85);
    s.Note(11.5, 4, 3, 0.5, 0.85);
    // Bar 4, D: power chord, chugs, open chord down and up, a triplet D B A back home.
    s.Strum(12.0, D5, down, 1.0, 0.95);
    s.Strum(13.0, D5, down, 0.5, 0.70, palm);
    s.Strum(13.5, D5, down, 0.5, 0.65, palm);
    s.Strum(14.0, D, down, 0.5, 0.85);
    s.Strum(14.5, DTop, up, 0.5, 0.60);
    s.Note(15.0, 4, 3, 1.0 / 3.0, 0.85);
    s.Note(15.0 + 1.0 / 3.0, 4, 0, 1.0 / 3.0, 0.80);
    s.Note(15.0 + 2.0 / 3.0, 3, 2, 1.0 / 3.0, 0.80);
    // Bar 5: E minor, left to ring.
    s.Strum(16.0, Em, down, 8.0, 1.0);
    return s.Finish();
}

// One string from its pluck until it has died away, added into `out`.
void RenderPluck(const Pluck& p, double fs, Random& rng, std::vector<double>& out)
{
    const double f = 440.0 * std::pow(2.0, (p.midi - 69 + p.cents / 100.0) / 12.0);
    const double period = fs / f;

    // Loop low-pass y = (1 - w) x[n] + w x[n-1]: w = 0.5 is the classic average,
    // smaller keeps more treble. Its delay is w samples.
    double w = p.palmMuted ? 0.5 : 0.3;
    // The all-pass makes up the rest of the period; its delay is kept between 0.1
    // and 1.1 samples, where it is well behaved.
    const auto length = static_cast<std::size_t>(std::floor(period - w - 0.1));
    const double frac = period - w - static_cast<double>(length);
    const double c = (1.0 - frac) / (1.0 + frac);

    // Loop gain for the wanted decay time at the fundamental.
    const auto loopGain = [&](double t60, double weight) {
        const double omega = 2.0 * kPi * f / fs;
        const double lowPass =
            std::sqrt((1.0 - weight) * (1.0 - weight) + weight * weight + 2.0 * weight * (1.0 - weight) * std::cos(omega));
        return std::min(0.99995, std::pow(10.0, -3.0 / (f * t60)) / lowPass);
    };
    const double ringTime = p.palmMuted ? 0.4 : 4.2 * std::pow(82.4 / f, 0.55);
    double gain = loopGain(ringTime, w);

    // Pick stroke: one period of low-passed noise, decaying, with the picking point's comb.
    const double cutoff = p.palmMuted ? 900.0 + 1200.0 * p.velocity : 1500.0 + 4500.0 * p.velocity;
    const double smooth = std::exp(-2.0 * kPi * cutoff / fs);
    std::vector<double> pick(length);
    double state = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        state = (1.0 - smooth) * rng.Symmetric() + smooth * state;
        pick[i] = state * std::exp(-3.0 * static_cast<double>(i) / static_cast<double>(length));
    }
    const double pickPoint = (p.palmMuted ? 0.10 : 0.13) + 0.02 * rng.Uniform();
    const auto notch =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(pickPoint * static_cast<double>(length))));
    for (std::size_t i = length; i-- > notch;) pick[i] -= pick[i - notch];
    double mean = 0.0, peak = 0.0;
    for (double v : pick) mean += v;
    mean /= static_cast<double>(length);
    for (double& v : pick) {
        v -= mean;
        peak = std::max(peak, std::abs(v));
    }
    const double level = std::pow(p.velocity, 1.4) / std::max(peak, 1e-12);
    for (double& v : pick) v *= level;

    const auto first = static_cast<std::size_t>(std::lround(p.start * fs));
    const auto damped = static_cast<std::size_t>(std::lround(p.stop * fs));
    // A damped string is silent (-120 dB) well within 0.2 s.
    const std::size_t last = std::min(out.size(), damped + static_cast<std::size_t>(0.2 * fs));

    std::vector<double> loop(length, 0.0);
    std::size_t at = 0;
    double previous = 0.0, apIn = 0.0, apOut = 0.0;
    for (std::size_t n = first; n < last; ++n) {
        if (n == damped) { // fretting hand lifts or another note takes the string
            w = 0.5;
            gain = loopGain(0.05, w);
        }
        const double delayed = loop[at];
        const double lowPassed = gain * ((1.0 - w) * delayed + w * previous);
        previous = delayed;
        const double allPassed = c * lowPassed + apIn - c * apOut;
        apIn = lowPassed;
        apOut = allPassed;
        const std::size_t k = n - first;
        const double v = allPassed + (k < length ? pick[k] : 0.0);
        loop[at] = v;
        at = at + 1 == length ? 0 : at + 1;
        out[n] += v;
    }
}

class Biquad {
public:
    static Biquad LowPass(double fs, double freq, double q)
    {
        const double omega = 2.0 * kPi * freq / fs, cw = std::cos(omega), alpha = std::sin(omega) / (2.0 * q);
        return Biquad((1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
    }
    static Biquad Peak(double fs, double freq, double q, double db)
    {
        const double a = std::pow(10.0, db / 40.0);
        const double omega = 2.0 * kPi * freq / fs, cw = std::cos(omega), alpha = std::sin(omega) / (2.0 * q);
        return Biquad(1.0 + alpha * a, -2.0 * cw, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cw, 1.0 - alpha / a);
    }
    void Run(std::vector<double>& x)
    {
        for (double& v : x) {
            const double y = b0_ * v + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
            x2_ = x1_;
            x1_ = v;
            y2_ = y1_;
            y1_ = y;
            v = y;
        }
    }

private:
    Biquad(double b0, double b1, double b2, double a0, double a1, double a2)
        : b0_(b0 / a0), b1_(b1 / a0), b2_(b2 / a0), a1_(a1 / a0), a2_(a2 / a0) {}
    double b0_, b1_, b2_, a1_, a2_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

} // namespace

std::vector<double> SynthesiseDemoPhrase(int sampleRate)
{
    const double fs = sampleRate;
    const double seconds = kLeadIn + kRiffBeats * 60.0 / kBpm + kRingOut;
    std::vector<double> out(static_cast<std::size_t>(std::lround(seconds * fs)), 0.0);

    Random rng(0x6469'7265'6374'0001ull);
    for (const Pluck& p : Riff()) RenderPluck(p, fs, rng, out);

    // Pickup: a resonant roll-off around 4.8 kHz; body: some warmth near 110 Hz.
    Biquad pickup = Biquad::LowPass(fs, std::min(4800.0, 0.45 * fs), 1.6);
    Biquad body = Biquad::Peak(fs, 110.0, 1.0, 2.5);
    pickup.Run(out);
    body.Run(out);

    // No DC from the noise bursts: a first-order high-pass at about 5 Hz.
    const double r = 1.0 - 2.0 * kPi * 5.0 / fs;
    double xPrev = 0.0, yPrev = 0.0;
    for (double& v : out) {
        const double y = v - xPrev + r * yPrev;
        xPrev = v;
        yPrev = y;
        v = y;
    }

    const auto fade = static_cast<std::size_t>(kFadeOut * fs);
    for (std::size_t i = 0; i < fade && i < out.size(); ++i)
        out[out.size() - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(fade));

    double peak = 0.0;
    for (double v : out) peak = std::max(peak, std::abs(v));
    if (peak > 0.0) {
        const double scale = std::pow(10.0, kDemoPeakDb / 20.0) / peak;
        for (double& v : out) v *= scale;
    }
    return out;
}

} // namespace render
