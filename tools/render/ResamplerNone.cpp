/*
 * Resampling for builds without a converter: Resample always throws a usage error naming both
 * rates, and the reported version is empty.
 */
#include "Failure.h"
#include "Resampler.h"

namespace render {

std::unique_ptr<AudioSource> Resample(std::unique_ptr<AudioSource>, int fromRate, int toRate, ResampleQuality)
{
    throw UsageError("this build cannot convert sample rates (" + std::to_string(fromRate) + " to " +
                     std::to_string(toRate) + " Hz); render at the input's rate");
}

std::string ResamplerVersion() { return {}; }

} // namespace render
