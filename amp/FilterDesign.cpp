/*
 * Turns a corner frequency, bandwidth or gain, and the sample rate into the coefficients of one
 * slot. Each biquad design computes its six raw terms from w0 = W / rate and hands them to Store.
 * Store divides them by a0 and substitutes a pass-through when the result would be unstable. The
 * one-pole design writes its pair straight into a group.
 */
#include "FilterDesign.h"

#include <cmath>

namespace FilterDesign {
namespace {
void Store(FilterBank& bank, int slot, double a0, double b0, double b1, double b2, double a1, double a2)
{
    b0 = b0 / a0;
    b1 = b1 / a0;
    b2 = b2 / a0;
    a1 = a1 / a0;
    a2 = a2 / a0;
    // A corner above the Nyquist frequency (a 9 kHz shelf at 16 kHz, say) can put
    // the poles outside the unit circle, and the filter would run away to
    // infinity. Such a filter does nothing audible at that rate: pass the signal.
    if (!(std::fabs(a2) < 1.0 && std::fabs(a1) < 1.0 + a2)) {
        b0 = 1.0;
        b1 = b2 = a1 = a2 = 0.0;
    }
    bank.b0[slot] = b0;
    bank.b1[slot] = b1;
    bank.b2[slot] = b2;
    bank.a1[slot] = a1;
    bank.a2[slot] = a2;
}

// alpha = sinh(w0 * k / S) * S, in that order.
double Alpha(double w0, double k, double S) { return std::sinh((w0 * k) / S) * S; }
} // namespace

void LowPass(FilterBank& bank, int slot, double W, double k, double rate)
{
    // w0 is in radians per sample: 650 Hz at 44100 Hz gives 4084.07 / 44100, about 0.0926.
    const double w0 = W / rate;
    const double S = std::sin(w0), C = std::cos(w0);
    const double alpha = Alpha(w0, k, S);
    const double b0 = (1.0 - C) * 0.5;
    Store(bank, slot, 1.0 + alpha, b0, 1.0 - C, b0, -2.0 * C, 1.0 - alpha);
}

void HighPass(FilterBank& bank, int slot, double W, double k, double rate)
{
    const double w0 = W / rate;
    const double S = std::sin(w0), C = std::cos(w0);
    const double alpha = Alpha(w0, k, S);
    const double b0 = (1.0 + C) * 0.5;
    Store(bank, slot, 1.0 + alpha, b0, -(1.0 + C), b0, -2.0 * C, 1.0 - alpha);
}

void Peaking(FilterBank& bank, int slot, double W, double k, double A, double rate)
{
    const double w0 = W / rate;
    const double S = std::sin(w0), C = std::cos(w0);
    const double alpha = Alpha(w0, k, S);
    // Alpha is multiplied by A in the numerator and divided by it in the denominator, so the gain
    // at w0 is A^2, that is 10^(dB/20). With A = 1 the two sides match and the slot passes the
    // signal unchanged.
    Store(bank, slot, 1.0 + alpha / A, 1.0 + alpha * A, -2.0 * C, 1.0 - alpha * A, -2.0 * C, 1.0 - alpha / A);
}

void HighShelf(FilterBank& bank, int slot, double W, double A, double rate)
{
    const double w0 = W / rate;
    const double S = std::sin(w0), C = std::cos(w0);
    const double beta = std::sqrt(A + A) * S;
    const double p = A + 1.0, m = A - 1.0;
    const double a0 = (p - m * C) + beta;
    const double b0 = A * ((p + m * C) + beta);
    const double b1 = (-2.0 * A) * (m + p * C);
    const double b2 = A * ((p + m * C) - beta);
    const double a1 = 2.0 * (m - p * C);
    const double a2 = (p - m * C) - beta;
    Store(bank, slot, a0, b0, b1, b2, a1, a2);
}

void LowShelf141(FilterBank& bank, int slot, double W, double A, double rate)
{
    // The two single-precision constants shape the shelf's transition and slope.
    constexpr double angleScale = static_cast<double>(0.41f);
    constexpr double slopeDivisor = static_cast<double>(1.41f);
    const double w0 = W / rate;
    const double S = std::sin(w0);
    const double Cq = std::cos(w0 * angleScale);
    const double betaQ = (std::sqrt(A) / slopeDivisor) * S;
    const double p = A + 1.0, m = A - 1.0;
    const double a0 = (m * Cq + p) + betaQ;
    const double b0 = A * ((p - m * Cq) + betaQ);
    const double b1 = (2.0 * A) * (m - p * Cq);
    const double b2 = A * ((p - m * Cq) - betaQ);
    const double a1 = -2.0 * (p * Cq + m);
    const double a2 = (m * Cq + p) - betaQ;
    Store(bank, slot, a0, b0, b1, b2, a1, a2);
}

void OnePoleLowPass(FilterBank::OnePoleGroup& group, int slot, double W, double rate)
{
    // With positive W and rate, p lies between 0 and 1, and since y = (1 - p)x + p*y_prev, a
    // steady input comes out at the same level. For example, 2000 Hz at 44100 Hz gives p =
    // exp(-0.285), about 0.752.
    const double p = std::exp(-W / rate);
    group.feed[slot] = 1.0 - p;
    group.feedback[slot] = -p;
}
} // namespace FilterDesign
