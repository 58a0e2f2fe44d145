/*
 * Names and parses the output sample formats and turns double samples into left-aligned integers.
 * Quantizer scales by 2^(bits-1), adds the current frame's dither, rounds, clamps to the integer
 * range while counting clips, and moves the result to the top of 32 bits. NextFrame goes once per
 * frame, before that frame's Convert calls.
 */
#include "SampleFormat.h"

#include <cctype>
#include <cmath>

namespace render {

std::string SampleFormatName(SampleFormat format)
{
    switch (format) {
    case SampleFormat::Pcm16: return "16-bit";
    case SampleFormat::Pcm24: return "24-bit";
    case SampleFormat::Pcm32: return "32-bit";
    case SampleFormat::Float32: return "32-bit float";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

std::optional<SampleFormat> ParseBits(const std::string& text)
{
    std::string t;
    // Lowercased first, so "F32" matches too.
    for (char c : text) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t == "16") return SampleFormat::Pcm16;
    if (t == "24") return SampleFormat::Pcm24;
    if (t == "32") return SampleFormat::Pcm32;
    if (t == "f32") return SampleFormat::Float32;
    return std::nullopt;
}

int BitsOf(SampleFormat format)
{
    switch (format) {
    case SampleFormat::Pcm16: return 16;
    case SampleFormat::Pcm24: return 24;
    default: return 32;
    }
}

bool IsInteger(SampleFormat format) { return format != SampleFormat::Float32; }

// For 16 bits, shift_ is 16 and full scale 32768, so 0.5 becomes 16384, returned as 16384 times
// 65536.
Quantizer::Quantizer(int bits, bool dither) : shift_(32 - bits), fullScale_(std::ldexp(1.0, bits - 1)), dither_(dither)
{}

void Quantizer::NextFrame()
{
    if (!dither_) return;
    // Two uniform values in [0, 1) from xorshift64*; their difference is
    // triangular over (-1, 1) steps.
    const auto uniform = [this] {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        // The top 53 bits of the scrambled state, scaled by 2^-53, give a double in [0, 1).
        return static_cast<double>((state_ * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53;
    };
    const double a = uniform();
    frameDither_ = a - uniform();
}

std::int32_t Quantizer::Convert(double v)
{
    const double largest = fullScale_ - 1.0;
    double q = std::floor(v * fullScale_ + frameDither_ + 0.5);
    // +1.0 itself lands one step beyond the largest integer, as in every
    // integer format; only what lies beyond full scale counts as clipped.
    if (q > largest) {
        if (q > fullScale_) ++clipped_;
        q = largest;
    } else if (q < -fullScale_) {
        // The negative end has one more integer: -1.0 gives -32768 exactly, and only values below
        // that count as clipped.
        q = -fullScale_;
        ++clipped_;
    }
    // The product is formed in 64 bits, so -32768 times 2^16 lands exactly on the lowest int32.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(q) * (std::int64_t{1} << shift_));
}

} // namespace render
