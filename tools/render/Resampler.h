#pragma once
// Sample-rate conversion of a render's input.
#include "AudioFiles.h"

#include <memory>
#include <string>

namespace render {

// The source converted from `fromRate` to `toRate` Hz with a band-limited
// (sinc) converter, flat to 90% of the lower rate's band and about 97 dB clean:
// ample for a guitar, and several times faster than the finest setting.
// Throws when this build has none.
std::unique_ptr<AudioSource> Resample(std::unique_ptr<AudioSource> source, int fromRate, int toRate);
// "libsamplerate-0.2.2", or empty when this build cannot resample.
std::string ResamplerVersion();

} // namespace render
