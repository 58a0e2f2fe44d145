#pragma once
// The editor's figures: decoding the panel's images, redrawing the whole panel
// and redrawing one knob after a parameter change, all in the headless editor
// with the plug-in's own images and draw pass; and resampling the 2x images to
// the sizes of 150 %.
#include "SummaryReporter.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace bench {

using Configure = std::function<void(benchmark::internal::Benchmark*)>;

void RegisterEditorBenchmarks(const Configure& configure);
// The editor's rows of the summary, with their targets.
void PrintEditorSummary(const SummaryReporter& reporter);

} // namespace bench
