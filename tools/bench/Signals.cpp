#include "Signals.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace bench {
namespace {

// Open strings of standard tuning, low E to high E.
constexpr std::array<double, 6> OpenString = {82.4069, 110.0, 146.832, 195.998, 246.942, 329.628};

// One string as a plucked delay-line loop: the loop's averaging filter takes the
// high partials down faster than the low ones, as a real string does.
class PluckedString {
public:
    void Pluck(double hz, double velocity, Random& random)
    {
        const int period = std::max(2, static_cast<int>(std::lround(SampleRate / hz)));
        if (static_cast<int>(line.size()) != period) {
            line.assign(static_cast<std::size_t>(period), 0.0);
            position = 0;
        } else {
            // The pick stops what the string was still doing.
            for (double& v : line) v *= 0.2;
        }
        // Excitation: noise softened by a one-pole low-pass, then combed at the
        // picking point (about an eighth of the string from the bridge).
        std::vector<double> excitation(static_cast<std::size_t>(period));
        double soft = 0.0;
        for (double& e : excitation) {
            soft += 0.45 * (random.Bipolar() - soft);
            e = soft;
        }
        const int pickPoint = std::max(1, period / 8);
        for (int i = 0; i < period; ++i) {
            const double combed = excitation[static_cast<std::size_t>(i)] -
                                  (i >= pickPoint ? excitation[static_cast<std::size_t>(i - pickPoint)] : 0.0);
            line[static_cast<std::size_t>((position + i) % period)] += velocity * combed;
        }
        previous = 0.0;
        // Longer sustain on the wound strings.
        loss = 0.9985 + 0.001 * std::min(1.0, 110.0 / hz);
    }

    double Step()
    {
        if (line.empty()) return 0.0;
        const double current = line[static_cast<std::size_t>(position)];
        line[static_cast<std::size_t>(position)] = loss * 0.5 * (current + previous);
        previous = current;
        position = (position + 1) % static_cast<int>(line.size());
        return current;
    }

private:
    std::vector<double> line;
    int position = 0;
    double previous = 0.0;
    double loss = 0.999;
};

struct Event {
    int frame;
    int string;
    int fret;
    double velocity;
};

// A few bars: strummed open chords alternating down and up, then a single-note
// figure on the wound strings, repeated with small variations to fill the length.
std::vector<Event> Arrangement(int frames, Random& random)
{
    // Frets per string (-1: not played), low E first.
    static const int chords[][6] = {
        {0, 2, 2, 1, 0, 0},  // E
        {-1, 0, 2, 2, 2, 0}, // A
        {-1, -1, 0, 2, 3, 2}, // D
        {3, 2, 0, 0, 0, 3},  // G
    };
    static const int riff[][2] = {{0, 0}, {0, 3}, {1, 0}, {1, 2}, {2, 0}, {2, 2}, {1, 2}, {0, 3}};

    std::vector<Event> events;
    const int beat = static_cast<int>(SampleRate * 0.25);
    const int strumGap = static_cast<int>(SampleRate * 0.012);
    int frame = static_cast<int>(SampleRate * 0.01);
    int bar = 0;
    while (frame < frames) {
        if (bar % 2 == 0) {
            const int* chord = chords[(bar / 2) % 4];
            for (int stroke = 0; stroke < 8 && frame < frames; ++stroke) {
                const bool down = stroke % 2 == 0;
                for (int k = 0; k < 6; ++k) {
                    const int string = down ? k : 5 - k;
                    if (chord[string] < 0) continue;
                    const int offset = (down ? k : 5 - k) * strumGap;
                    const double velocity = (down ? 0.9 : 0.6) * (0.85 + 0.15 * random.Unit());
                    events.push_back({frame + offset, string, chord[string], velocity});
                }
                frame += beat;
            }
        } else {
            for (int note = 0; note < 8 && frame < frames; ++note) {
                const int* n = riff[note];
                events.push_back({frame, n[0], n[1] + (bar % 4 == 1 ? 0 : 5), 0.8 + 0.2 * random.Unit()});
                frame += beat / 2 + (note % 2 ? beat / 4 : 0);
            }
        }
        ++bar;
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return events;
}

} // namespace

int WholeBlocks(double seconds)
{
    const int blocks = static_cast<int>(std::ceil(seconds * SampleRate / BlockSize));
    return std::max(1, blocks) * BlockSize;
}

std::vector<float> GuitarSignal(double seconds, double peakDb)
{
    const int frames = WholeBlocks(seconds);
    Random random(0x7A2E11);
    const std::vector<Event> events = Arrangement(frames, random);

    std::array<PluckedString, 6> strings;
    std::vector<double> mix(static_cast<std::size_t>(frames), 0.0);
    std::size_t next = 0;
    double click = 0.0, clickLevel = 0.0;
    for (int i = 0; i < frames; ++i) {
        while (next < events.size() && events[next].frame <= i) {
            const Event& e = events[next++];
            strings[static_cast<std::size_t>(e.string)].Pluck(
                OpenString[static_cast<std::size_t>(e.string)] * std::exp2(e.fret / 12.0), e.velocity, random);
            clickLevel = std::max(clickLevel, 0.1 * e.velocity);
        }
        double sum = 0.0;
        for (PluckedString& s : strings) sum += s.Step();
        // The pick's own noise: a few milliseconds of bright, fast-decaying hiss.
        const double hiss = random.Bipolar() * clickLevel;
        sum += hiss - click;
        click = hiss;
        clickLevel *= 0.985;
        mix[static_cast<std::size_t>(i)] = sum;
    }

    // No DC into the amplifier, then scale to the requested peak.
    double x1 = 0.0, y1 = 0.0, peak = 0.0;
    for (double& v : mix) {
        const double y = v - x1 + 0.9995 * y1;
        x1 = v;
        y1 = y;
        v = y;
        peak = std::max(peak, std::fabs(v));
    }
    const double gain = peak > 0.0 ? std::pow(10.0, peakDb / 20.0) / peak : 0.0;
    std::vector<float> signal(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i) signal[i] = static_cast<float>(mix[i] * gain);
    return signal;
}

std::vector<float> NoiseBurst(double seconds)
{
    const int frames = WholeBlocks(seconds);
    Random random(0xB0057);
    std::vector<float> signal(static_cast<std::size_t>(frames));
    for (float& v : signal) v = static_cast<float>(random.Bipolar());
    // Make sure the burst really reaches full scale.
    signal[0] = 1.0f;
    return signal;
}

double PeakDb(const std::vector<float>& signal)
{
    float peak = 0.0f;
    for (float v : signal) peak = std::max(peak, std::fabs(v));
    return peak > 0.0f ? 20.0 * std::log10(static_cast<double>(peak)) : -HUGE_VAL;
}

} // namespace bench
