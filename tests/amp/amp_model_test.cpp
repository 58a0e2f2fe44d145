#include "AmpModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <vector>

namespace {
std::unique_ptr<AmpModel> FreshModel(double rate = 44100.0)
{
    auto model = std::make_unique<AmpModel>();
    model->Initialise(rate, 0.5, 0.5);
    return model;
}

std::uint32_t FloatBits(double widenedFloat)
{
    const float f = static_cast<float>(widenedFloat);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
} // namespace

TEST(AmpModel, SoftClipCurve)
{
    const struct {
        double in, out;
    } cases[] = {{0.1, 0.37500000000000006}, {0.2, 0.5}, {-0.3, -0.5}, {0.0, 0.0}, {1e6, 0.5}, {-0.1, -0.37500000000000006}};
    for (const auto& c : cases) EXPECT_EQ(AmpModel::SoftClip(c.in), c.out) << c.in;
}

TEST(AmpModel, LevelLaw)
{
    EXPECT_EQ(levelGainScale, 1.052395696491256);
    EXPECT_EQ(AmpModel::LevelGain(0.0), 0.0);
    EXPECT_EQ(AmpModel::LevelGain(0.5), 0.023839592066462467);
    EXPECT_EQ(AmpModel::LevelGain(1.0), 0.058525993851165525);
}

namespace {
enum class Design { LowPass, HighPass, Peaking, HighShelf, LowShelf141, OnePole };

// One fixed filter of the chain as designed: where it sits (group 0 is the
// biquads, 1 and 2 the one-pole groups), its documented design, and the three
// frequencies it is measured at: its corner or centre and one point on either
// side, in the pass and stop bands or on the plateaus.
struct FixedFilter {
    const char* name;
    int group;
    int slot;
    Design design;
    double f0;
    double dB;
    double octaves;
    double probes[3];
};

const FixedFilter fixedFilters[] = {
    {"input low-pass", 0, 0, Design::LowPass, 650, 0, 1.4, {160, 650, 2600}},
    {"drive low-pass", 0, 1, Design::LowPass, 2000, 0, 1.4, {500, 2000, 8000}},
    {"drive shelf", 0, 2, Design::HighShelf, 3100, 12, 0, {200, 3100, 18000}},
    {"clip high-pass", 0, 3, Design::HighPass, 730, 0, 1.4, {180, 730, 2900}},
    {"clip low-pass", 0, 4, Design::LowPass, 650, 0, 1.4, {160, 650, 2600}},
    {"clip shelf", 0, 5, Design::HighShelf, 9000, -24, 0, {1000, 9000, 20000}},
    {"voicing low shelf", 0, 11, Design::LowShelf141, 700, 9, 0, {30, 287, 15000}},
    {"voicing 60 Hz", 0, 12, Design::Peaking, 60, 19, 1.0, {20, 60, 240}},
    {"voicing 3 kHz", 0, 13, Design::Peaking, 3000, 16.5, 1.8, {750, 3000, 12000}},
    {"voicing 750 Hz", 0, 14, Design::Peaking, 750, 5.7, 1.0, {200, 750, 3000}},
    {"voicing 1.2 kHz", 0, 15, Design::Peaking, 1200, 2.7, 0.5, {600, 1200, 2400}},
    {"voicing 3.5 kHz", 0, 16, Design::Peaking, 3500, 2.4, 0.4, {1750, 3500, 7000}},
    {"voicing 200 Hz", 0, 17, Design::Peaking, 200, 10, 2.0, {50, 200, 800}},
    {"voicing 430 Hz", 0, 18, Design::Peaking, 430, -4.5, 1.4, {100, 430, 1700}},
    {"clean high-pass", 0, 19, Design::HighPass, 120, 0, 1.4, {30, 120, 480}},
    {"clean low-pass", 0, 20, Design::LowPass, 6150, 0, 1.4, {1500, 6150, 18000}},
    {"clean shelf", 0, 21, Design::HighShelf, 3100, 18.9, 0, {200, 3100, 18000}},
    {"drive one-pole 723", 1, 0, Design::OnePole, 723.431, 0, 0, {180, 723.431, 1450}},
    {"double-clip one-pole 2000", 1, 1, Design::OnePole, 2000, 0, 0, {500, 2000, 4000}},
    {"double-clip one-pole 2700", 1, 2, Design::OnePole, 2700, 0, 0, {675, 2700, 5400}},
    {"drive one-pole 720", 2, 0, Design::OnePole, 720.484, 0, 0, {180, 720.484, 1450}},
    {"double-clip one-pole 720", 2, 1, Design::OnePole, 720.484, 0, 0, {180, 720.484, 1450}},
    {"double-clip one-pole 723", 2, 2, Design::OnePole, 723.431, 0, 0, {180, 723.431, 1450}},
};

// The gain a filter should have at hz, from its analog prototype. The biquads
// are bilinear transforms whose corner maps exactly, so the prototype is read at
// the warped frequency; the bandwidth in octaves sets Q with the usual
// w0 / sin(w0) correction for that warping. The one-pole is the plain RC
// low-pass, -3 dB at its corner.
double PrototypeGainDb(const FixedFilter& f, double hz, double rate)
{
    using Complex = std::complex<double>;
    const double pi = 3.141592653589793;
    if (f.design == Design::OnePole) return -10.0 * std::log10(1.0 + (hz / f.f0) * (hz / f.f0));

    const double A = std::pow(10.0, f.dB / 40.0);
    const double w0 = 2.0 * pi * f.f0 / rate;
    double corner = w0;
    double Q = 1.0 / (2.0 * std::sinh(std::log(2.0) / 2.0 * f.octaves * w0 / std::sin(w0)));
    if (f.design == Design::HighShelf) Q = 1.0 / std::sqrt(2.0); // slope 1
    if (f.design == Design::LowShelf141) {
        // The 0.41 cosine scale moves the corner down to 0.41 f0; the 1.41 divisor
        // of the sine term sets Q.
        corner = w0 * static_cast<double>(0.41f);
        Q = static_cast<double>(1.41f) * std::sin(corner) / std::sin(w0);
    }
    const Complex s(0.0, std::tan(pi * hz / rate) / std::tan(corner / 2.0));
    const double rootA = std::sqrt(A);
    Complex H;
    switch (f.design) {
    case Design::LowPass: H = 1.0 / (s * s + s / Q + 1.0); break;
    case Design::HighPass: H = s * s / (s * s + s / Q + 1.0); break;
    case Design::Peaking: H = (s * s + s * (A / Q) + 1.0) / (s * s + s / (A * Q) + 1.0); break;
    case Design::HighShelf: H = A * (A * s * s + s * (rootA / Q) + 1.0) / (s * s + s * (rootA / Q) + A); break;
    case Design::LowShelf141: H = A * (s * s + s * (rootA / Q) + A) / (A * s * s + s * (rootA / Q) + 1.0); break;
    case Design::OnePole: break;
    }
    return 20.0 * std::log10(std::abs(H));
}

// Gain in dB of a filter step for a unit sine at hz: one second to settle, then
// a least-squares fit of sine and cosine to the next second of output, which
// needs no whole number of cycles in the window.
template <typename Step>
double MeasuredGainDb(Step step, double hz, double rate)
{
    const double w = 2.0 * 3.141592653589793 * hz / rate;
    const int n = static_cast<int>(rate);
    for (int i = 0; i < n; ++i) step(std::sin(w * i));
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (int i = n; i < 2 * n; ++i) {
        const double s = std::sin(w * i), c = std::cos(w * i), y = step(s);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += y * s;
        yc += y * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    return 20.0 * std::log10(std::hypot(a, b));
}
} // namespace

TEST(AmpModel, FixedFiltersMeasureAsDesigned)
{
    // The biquads follow their prototypes to within the measurement's own error
    // (well under 0.001 dB). The one-pole's matched pole strays from the RC
    // prototype as the frequency rises: 0.05 dB at 2.7 kHz, 0.21 dB at 5.4 kHz
    // (44.1 kHz).
    const double biquadToleranceDb = 0.01, onePoleToleranceDb = 0.25;
    for (double rate : {44100.0, 48000.0}) {
        auto model = FreshModel(rate);
        model->Reset(rate, 0.5, 0.5);
        for (const FixedFilter& f : fixedFilters) {
            for (double hz : f.probes) {
                FilterBank bank = model->bank; // fresh memories for every probe
                FilterBank::OnePoleGroup& group = f.group == 1 ? bank.group1 : bank.group2;
                const double measured =
                    f.group == 0 ? MeasuredGainDb([&](double x) { return bank.BiquadStep(f.slot, x); }, hz, rate)
                                 : MeasuredGainDb([&](double x) { return FilterBank::OnePoleStep(group, f.slot, x); },
                                                  hz, rate);
                const double tolerance = f.group == 0 ? biquadToleranceDb : onePoleToleranceDb;
                EXPECT_NEAR(measured, PrototypeGainDb(f, hz, rate), tolerance)
                    << f.name << " at " << hz << " Hz, rate " << rate;
            }
        }
    }
}

TEST(AmpModel, HighControlKeepsItsFormulaAboveNyquist)
{
    // The High control's peak, written out as documented: A = 10^((18 v - 9) / 40),
    // 6 kHz, 2 octaves, every coefficient divided by a0.
    struct Coefficients {
        double b0, b1, b2, a1, a2;
    };
    const auto documentedHigh = [](double v, double rate) {
        const double A = std::pow(10.0, (v * 18.0 - 9.0) / 40.0);
        const double w0 = 37699.11184307752 / rate;
        const double S = std::sin(w0), C = std::cos(w0);
        const double alpha = std::sinh((w0 * 0.6931471805599453) / S) * S;
        const double a0 = 1.0 + alpha / A;
        return Coefficients{(1.0 + alpha * A) / a0, (-2.0 * C) / a0, (1.0 - alpha * A) / a0, (-2.0 * C) / a0,
                            (1.0 - alpha / A) / a0};
    };
    const auto slot = [](const FilterBank& b, int k) {
        return Coefficients{b.b0[k], b.b1[k], b.b2[k], b.a1[k], b.a2[k]};
    };
    const auto passThrough = [](const Coefficients& c) {
        return c.b0 == 1.0 && c.b1 == 0.0 && c.b2 == 0.0 && c.a1 == 0.0 && c.a2 == 0.0;
    };

    // Both rates put 6 kHz above Nyquist; the peak's formula still gives a stable
    // filter there, so it is used as it stands, by the reset and by a knob move.
    for (double rate : {8000.0, 11025.0}) {
        for (double high : {0.0, 0.5, 1.0}) {
            SCOPED_TRACE(testing::Message() << "rate " << rate << ", High " << high);
            auto model = FreshModel(rate);
            model->Reset(rate, 0.5, high);
            const Coefficients expected = documentedHigh(high, rate);
            const auto matches = [&](const Coefficients& c) {
                EXPECT_EQ(c.b0, expected.b0);
                EXPECT_EQ(c.b1, expected.b1);
                EXPECT_EQ(c.b2, expected.b2);
                EXPECT_EQ(c.a1, expected.a1);
                EXPECT_EQ(c.a2, expected.a2);
            };
            matches(slot(model->bank, 10));
            model->DesignHigh(1.0 - high);
            model->DesignHigh(high);
            matches(slot(model->bank, 10));
            EXPECT_FALSE(passThrough(slot(model->bank, 10)));
        }
    }

    // At 11025 Hz the 9 kHz shelf of the clip path, written out as documented,
    // has its poles outside the unit circle: that slot alone passes the signal.
    const double rate = 11025.0;
    const double A = std::pow(10.0, -0.6);
    const double w0 = 56548.66776461628 / rate;
    const double C = std::cos(w0), beta = std::sqrt(A + A) * std::sin(w0);
    const double shelfA2 = ((A + 1.0) - (A - 1.0) * C - beta) / ((A + 1.0) - (A - 1.0) * C + beta);
    ASSERT_GE(std::fabs(shelfA2), 1.0);
    auto model = FreshModel(rate);
    model->Reset(rate, 0.5, 0.5);
    for (int k : {0, 1, 2, 3, 4, 5, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21})
        EXPECT_EQ(passThrough(slot(model->bank, k)), k == 5) << "slot " << k;
}

TEST(AmpModel, ToneControlsAtCentreAreIdentity)
{
    auto model = FreshModel();
    model->Reset(44100.0, 0.5, 0.5);
    for (int slot : {8, 10}) {
        EXPECT_NEAR(model->bank.b0[slot], 1.0, 1e-15);
        EXPECT_NEAR(model->bank.b1[slot], model->bank.a1[slot], 1e-15);
        EXPECT_NEAR(model->bank.b2[slot], model->bank.a2[slot], 1e-15);
    }
}

TEST(AmpModel, ToneControlGainsAtExtremes)
{
    // Low shelf: gain A^2 at 0 Hz and exactly 1 at Nyquist; peak: A^2 at 6 kHz.
    auto model = FreshModel();
    model->Reset(44100.0, 0.5, 0.5);
    const auto gainAt = [&](int slot, double w) {
        const FilterBank& b = model->bank;
        const double c1 = std::cos(w), c2 = std::cos(2 * w), s1 = std::sin(w), s2 = std::sin(2 * w);
        const double nr = b.b0[slot] + b.b1[slot] * c1 + b.b2[slot] * c2, ni = -(b.b1[slot] * s1 + b.b2[slot] * s2);
        const double dr = 1.0 + b.a1[slot] * c1 + b.a2[slot] * c2, di = -(b.a1[slot] * s1 + b.a2[slot] * s2);
        return std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di));
    };
    const double pi = 3.141592653589793;
    model->DesignLow(0.0);
    EXPECT_NEAR(gainAt(8, 0.0), std::pow(0.7079457843841379, 2), 1e-10);
    EXPECT_NEAR(gainAt(8, pi), 1.0, 1e-10);
    model->DesignLow(1.0);
    EXPECT_NEAR(gainAt(8, 0.0), std::pow(1.4125375446227544, 2), 1e-10);
    model->DesignHigh(0.0);
    EXPECT_NEAR(gainAt(10, 2 * pi * 6000 / 44100), std::pow(0.5956621435290105, 2), 1e-10);
    model->DesignHigh(1.0);
    EXPECT_NEAR(gainAt(10, 2 * pi * 6000 / 44100), std::pow(1.6788040181225603, 2), 1e-10);
}

TEST(AmpModel, NoiseTableAndSeed)
{
    auto model = FreshModel();
    denormalSeed.store(1);
    model->RegenerateNoise();
    EXPECT_EQ(model->NoiseTable[0], 8.470329472543003e-21);
    EXPECT_EQ(FloatBits(model->NoiseTable[0]), 0x1E200000u);
    EXPECT_EQ(model->NoiseTable[1], -2.8587361969832636e-21);
    EXPECT_EQ(model->NoiseTable[2], 8.311510794932822e-21);
    EXPECT_EQ(denormalSeed.load(), 0xA63DF891u);

    // A second instance continues the sequence instead of repeating it.
    auto second = FreshModel();
    second->RegenerateNoise();
    EXPECT_NE(std::memcmp(second->NoiseTable, model->NoiseTable, sizeof model->NoiseTable), 0);
    for (double n : second->NoiseTable) EXPECT_LT(std::fabs(n), 1e-15);
}

TEST(AmpModel, ResetKeepsMemoriesAtSameRateAndClearsAtNewRate)
{
    auto model = FreshModel();
    EXPECT_TRUE(model->Reset(44100.0, 0.5, 0.5)); // first reset always designs
    std::vector<double> in(256, 0.25), out0(256), out1(256);
    model->Process(in.data(), in.data(), out0.data(), out1.data(), 256, AmpModel::Dirty);
    model->Process(in.data(), in.data(), out0.data(), out1.data(), 256, AmpModel::Clean);
    const FilterBank before = model->bank;
    double firstNoise[4];
    std::memcpy(firstNoise, model->NoiseTable, sizeof firstNoise);

    EXPECT_FALSE(model->Reset(44100.0, 0.5, 0.5));
    EXPECT_EQ(std::memcmp(&before, &model->bank, sizeof before), 0);
    EXPECT_NE(std::memcmp(firstNoise, model->NoiseTable, sizeof firstNoise), 0);

    EXPECT_TRUE(model->Reset(48000.0, 0.5, 0.5));
    for (int k = 0; k < FilterBank::BiquadSlots; ++k) {
        EXPECT_EQ(model->bank.x1[k], 0.0);
        EXPECT_EQ(model->bank.y1[k], 0.0);
        EXPECT_EQ(model->bank.y2[k], 0.0);
    }
    for (int k : {6, 7, 9}) EXPECT_EQ(model->bank.b0[k], 0.0) << "slot " << k << " is never designed";
    EXPECT_EQ(model->bank.group1.memory[1], 0.0);
    EXPECT_EQ(model->bank.group2.memory[2], 0.0);
    EXPECT_EQ(model->bank.group1.feedback[3], 0.0);
    EXPECT_LT(model->bank.group1.feedback[0], 0.0);
}

TEST(AmpModel, StaysBoundedAtLowSampleRates)
{
    // At 11025 and 16000 Hz the 9 kHz shelf of the dirty path lies beyond Nyquist;
    // its design would be unstable and is replaced by a pass-through.
    for (double rate : {8000.0, 11025.0, 16000.0, 22050.0}) {
        SCOPED_TRACE(rate);
        auto model = FreshModel(rate);
        model->Reset(rate, 1.0, 1.0);
        model->SetDrive(1.0);
        model->SetLevel(1.0);
        for (int k = 0; k < 22; ++k) {
            EXPECT_LT(std::fabs(model->bank.a2[k]), 1.0) << "slot " << k;
            EXPECT_LT(std::fabs(model->bank.a1[k]), 1.0 + model->bank.a2[k]) << "slot " << k;
        }
        std::vector<double> in(4096), out0(4096), out1(4096);
        for (int i = 0; i < 4096; ++i) in[i] = 0.9 * std::sin(0.3 * i);
        for (int channel : {AmpModel::Clean, AmpModel::Dirty})
            for (int block = 0; block < 20; ++block) {
                model->Process(in.data(), in.data(), out0.data(), out1.data(), 4096, channel);
                for (double s : out0) ASSERT_LT(std::fabs(s), 100.0);
            }
    }
    auto model = FreshModel();
    model->Reset(16000.0, 0.5, 0.5);
    EXPECT_EQ(model->bank.b0[5], 1.0);
    EXPECT_EQ(model->bank.a1[5], 0.0);
}
