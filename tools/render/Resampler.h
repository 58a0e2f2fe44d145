#pragma once
// Sample-rate conversion of a render's input.
#include "AudioFiles.h"

#include <memory>
#include <string>

namespace render {

enum class ResampleQuality {
    // Flat to 90% of the lower rate's band and about 97 dB clean: ample for a
    // guitar, and several times faster than Best.
    Good,
    // Flat to 96% of the band and about 145 dB clean, for oversampling, where
    // the converters' own images and droop would mask what it gains.
    Best,
};

// The source converted from `fromRate` to `toRate` Hz with a band-limited
// (sinc) converter. Throws when this build has none.
std::unique_ptr<AudioSource> Resample(std::unique_ptr<AudioSource> source, int fromRate, int toRate,
                                      ResampleQuality quality = ResampleQuality::Good);
// "libsamplerate-0.2.2", or empty when this build cannot resample.
std::string ResamplerVersion();

} // namespace render
