#pragma once
// The sample formats an output can hold, and the conversion of the plug-in's
// double samples into integers: rounding, TPDF dither for 16-bit and a count
// of the samples clipped at full scale.
#include <cstdint>
#include <optional>
#include <string>

namespace render {

enum class SampleFormat { Pcm16, Pcm24, Pcm32, Float32 };

// "16-bit", "24-bit", "32-bit", "32-bit float".
std::string SampleFormatName(SampleFormat format);
// "16", "24", "32" or "f32" (any case), as --bits takes them.
std::optional<SampleFormat> ParseBits(const std::string& text);
int BitsOf(SampleFormat format);
bool IsInteger(SampleFormat format);

// Doubles of full scale +-1 to integers of `bits` bits, returned left-aligned in
// 32 bits (the way libsndfile takes and gives integer samples of any width).
class Quantizer {
public:
    // `dither` adds triangular noise of +-1 step before rounding; its sequence
    // is fixed, so equal renders give equal files.
    Quantizer(int bits, bool dither);

    // One frame's worth of dither, shared by the frame's channels: identical
    // channels stay identical.
    void NextFrame();
    std::int32_t Convert(double v);
    // Samples beyond full scale, set to the nearest integer in range.
    std::int64_t Clipped() const { return clipped_; }

private:
    int shift_;
    double fullScale_;
    bool dither_;
    double frameDither_ = 0.0;
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
    std::int64_t clipped_ = 0;
};

} // namespace render
