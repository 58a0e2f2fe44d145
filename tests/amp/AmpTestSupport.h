#pragma once
#include "TarnwellAmp.h"

#include <vector>

// Runs one block through the plug-in's processing frame with double buffers,
// as a host would, and returns output 0 (output 1 is checked to be identical).
struct AmpRun {
    std::vector<double> out0, out1;
};

inline AmpRun RunDoubleBlock(TarnwellAmp& amp, const std::vector<double>& in0, const std::vector<double>& in1)
{
    AmpRun run;
    std::vector<double> a = in0, b = in1;
    run.out0.assign(in0.size(), -99.0);
    run.out1.assign(in0.size(), -99.0);
    double* inputs[2] = {a.data(), b.data()};
    double* outputs[2] = {run.out0.data(), run.out1.data()};
    AEffect* e = amp.EffectRecord();
    e->processDoubleReplacing(e, inputs, outputs, static_cast<VstInt32>(in0.size()));
    return run;
}

// A fresh amplifier prepared the way the reference responses assume: the noise
// seed at its load-time value, one reset at the rate, every parameter applied.
inline void PrepareReference(TarnwellAmp& amp, double rate, const double (&values)[5])
{
    denormalSeed.store(1);
    for (int i = 0; i < 5; ++i) amp.Parameter(i)->SetValue(values[i]);
    amp.ChangeSampleRate(rate);
    amp.ResetAudioState();
    amp.NotifyAllParametersChanged();
}
