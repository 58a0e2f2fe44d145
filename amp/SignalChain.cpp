#include "AmpModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr double eps = AmpModel::Epsilon;
// 3 * 1e-20 as the double product, which differs from the literal 3e-20.
constexpr double threeEps = 2.9999999999999997e-20;
} // namespace

double AmpModel::SoftClip(double t)
{
    const double a = std::fabs(t);
    if (a < 0.2) return (((1.0 - a / 0.4) * t) * 0.5) * 10.0;
    const double sigma = t >= 0.0 ? 0.1 : -0.1;
    return (sigma * 0.5) * 10.0;
}

double AmpModel::CleanDirectPath(double x)
{
    const double a = bank.BiquadStep(19, x) + eps;
    const double b = bank.BiquadStep(20, a) + eps;
    const double c = bank.BiquadStep(21, b) + eps;
    return c * 10.0;
}

// The drive path both channels share, slots and memories alike: the part above
// about 720 Hz is clipped with `clipGain`, added back and smoothed.
double AmpModel::DrivePath(double q, double clipGain)
{
    const double v = bank.BiquadStep(1, q) + eps;
    const double l = FilterBank::OnePoleStep(bank.group2, 0, v);
    const double h = (v - l) + eps;
    const double d = SoftClip(h * clipGain);
    const double m = FilterBank::OnePoleStep(bank.group1, 0, v + d);
    return bank.BiquadStep(2, m + eps);
}

double AmpModel::CleanDrivePath(double q) { return DrivePath(q, driveAmount * 3.8 + 1.0) * 3.0 + threeEps; }

// The dirty channel's drive path clips with a fixed gain, whatever Drive says.
double AmpModel::DirtyDrivePath(double q) { return DrivePath(q, 32.4) + eps; }

double AmpModel::DirtyClipPath(double x)
{
    const double a = bank.BiquadStep(3, x) + eps;
    const double b = bank.BiquadStep(4, a) + eps;
    const double d = SoftClip((driveAmount * 500.0) * b);
    const double z = bank.BiquadStep(5, d);
    return (z + eps) * 2.55;
}

double AmpModel::DirtyDoubleClipPath(double q)
{
    const double v = FilterBank::OnePoleStep(bank.group1, 1, q) + eps;
    const double l = FilterBank::OnePoleStep(bank.group2, 1, v);
    const double h = (v - l) + eps;
    const double d1 = SoftClip((driveAmount * 75.0 + 3.0) * h);
    const double d2 = SoftClip(d1);
    const double m = FilterBank::OnePoleStep(bank.group1, 2, d2) + eps;
    const double o = FilterBank::OnePoleStep(bank.group2, 2, d2);
    return ((((d2 - o) + eps) * -0.07) + m) * 0.6;
}

double AmpModel::OutputVoicing(double u)
{
    for (int slot = 11; slot <= 18; ++slot) u = bank.BiquadStep(slot, u) + eps;
    return u;
}

// The chain of one frame runs in two halves that share no filter: the front
// (input low-pass and channel paths, up to the level) and the back (tone and
// voicing). The back of frame i - 1 is issued beside the front of frame i, so the
// processor can work on both at once; every frame still sees every step in order.
template <typename Front>
void AmpModel::RunPipelined(const double* in0, const double* in1, double* out0, double* out1, int frames, Front front)
{
    auto back = [this](double s) {
        const double t = bank.BiquadStep(8, s) + eps;
        const double u = bank.BiquadStep(10, t) + eps;
        return OutputVoicing(u);
    };
    // The noise table covers 44100 frames; longer blocks start it again.
    for (int start = 0; start < frames; start += NoiseLength) {
        const int end = std::min(frames, start + NoiseLength);
        double s = front((in1[start] + in0[start]) + NoiseTable[0]);
        for (int i = start + 1; i < end; ++i) {
            const double next = front((in1[i] + in0[i]) + NoiseTable[i - start]);
            const double o = back(s);
            out1[i - 1] = o;
            out0[i - 1] = o;
            s = next;
        }
        const double o = back(s);
        out1[end - 1] = o;
        out0[end - 1] = o;
    }
}

void AmpModel::Process(const double* in0, const double* in1, double* out0, double* out1,
                                        int frames, int channel)
{
    if (frames <= 0 || !in0 || !in1 || !out0 || !out1) return;
    if (channel == Clean) {
        RunPipelined(in0, in1, out0, out1, frames, [this](double x) {
            const double q = bank.BiquadStep(0, x) + eps;
            const double A = CleanDirectPath(x);
            const double B = CleanDrivePath(q);
            return (B + A) * levelGain;
        });
    } else if (channel == Dirty) {
        RunPipelined(in0, in1, out0, out1, frames, [this](double x) {
            const double q = bank.BiquadStep(0, x) + eps;
            const double A = DirtyClipPath(x);
            const double B = DirtyDrivePath(q);
            const double C = DirtyDoubleClipPath(q);
            return ((B + A) + C) * levelGain;
        });
    } else {
        // No chain for this value: silence rather than stale samples.
        std::memset(out1, 0, static_cast<std::size_t>(frames) * sizeof(double));
        std::memset(out0, 0, static_cast<std::size_t>(frames) * sizeof(double));
        return;
    }
    // A non-finite or absurd sample from upstream (far beyond anything real
    // audio reaches) must neither silence the amplifier for good nor leave the
    // filters ringing at that level for seconds, and a host must never receive a
    // non-finite sample: clamp this block and start the memories again from zero.
    // Audio within the limit passes untouched.
    if (!WithinLimit(out0, frames) || !bank.MemoriesWithin(SaneLimit)) {
        ClampToLimit(out0, frames);
        ClampToLimit(out1, frames);
        bank.ClearMemories();
        ++overloadResets;
    }
}

bool AmpModel::WithinLimit(const double* samples, int frames)
{
    bool within = true;
    for (int i = 0; i < frames; ++i) within &= std::fabs(samples[i]) <= SaneLimit;
    return within;
}

void AmpModel::ClampToLimit(double* samples, int frames)
{
    for (int i = 0; i < frames; ++i) {
        const double s = samples[i];
        if (std::isnan(s)) samples[i] = 0.0;
        else if (std::fabs(s) > SaneLimit) samples[i] = std::copysign(SaneLimit, s);
    }
}
