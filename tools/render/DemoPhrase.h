#pragma once
// The built-in demo signal: a short electric-guitar riff as it would come from
// the instrument's output (a DI recording), synthesised so the demo needs no
// sample files.
#include <vector>

namespace render {

// Peak level of the phrase in dBFS.
inline constexpr double kDemoPeakDb = -12.0;

// The riff at `sampleRate` Hz, mono, about eleven seconds. The same rate always
// gives the same samples.
std::vector<double> SynthesiseDemoPhrase(int sampleRate);

} // namespace render
