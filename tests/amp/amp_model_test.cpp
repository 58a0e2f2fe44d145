#include "AmpModel.h"
#include "FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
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

TEST(AmpModel, DesignConstants)
{
    using namespace FilterDesign;
    const struct {
        double hz, W;
    } frequencies[] = {{650, 4084.070449666731},   {2000, 12566.370614359172}, {3100, 19477.874452256718},
                       {730, 4586.725274241098},   {9000, 56548.66776461628},  {500, 3141.592653589793},
                       {6000, 37699.11184307752},  {700, 4398.22971502571},    {60, 376.99111843077515},
                       {3000, 18849.55592153876},  {750, 4712.38898038469},    {1200, 7539.822368615503},
                       {3500, 21991.14857512855},  {200, 1256.6370614359173},  {430, 2701.769682087222},
                       {120, 753.9822368615503},   {6150, 38641.58963915445},  {723.431, 4545.451029958235},
                       {2700, 16964.600329384884}, {720.484, 4526.934482857977}};
    for (const auto& f : frequencies) EXPECT_EQ(AngularFrequency(f.hz), f.W) << f.hz;
    const struct {
        double octaves, k;
    } bandwidths[] = {{2, 0.6931471805599453},  {1.4, 0.48520302639196167}, {1, 0.34657359027997264},
                      {1.8, 0.6238324625039507}, {0.5, 0.17328679513998632}, {0.4, 0.13862943611198905}};
    for (const auto& b : bandwidths) EXPECT_EQ(BandwidthTerm(b.octaves), b.k) << b.octaves;
    EXPECT_EQ(5.7 / 40.0, 0.14250000000000002);
    EXPECT_EQ(static_cast<double>(0.41f), 0.4099999964237213);
    EXPECT_EQ(static_cast<double>(1.41f), 1.409999966621399);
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
