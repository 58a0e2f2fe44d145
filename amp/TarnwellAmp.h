/*
 * Declares the plug-in that joins the host interface to AmpModel, with the knobs and the channel
 * selector addressed through ParameterIndex.
 */
#pragma once
#include "AmpModel.h"
#include "IVstEffect.h"

// The guitar amplifier: identity, parameters, factory presets and the audio model.
class TarnwellAmp : public IVstEffect {
public:
    // Level to High must stay 0 to 3 and contiguous for the constructor's definition loop.
    enum ParameterIndex { Level = 0, Drive = 1, Low = 2, High = 3, Channel = 4, ParameterTotal = 5 };
    static constexpr int PresetTotal = 16;

    explicit TarnwellAmp(audioMasterCallback hostCallback);
    ~TarnwellAmp() override;

    void ResetAudioState() override;
    void ParameterChanged(int index) override;
    void ProcessAudio(double** inputs, double** outputs, int frames) override;

    const AmpModel& Model() const { return model; }
    AmpModel& Model() { return model; }

private:
    double Value(int index) const { return Parameter(index)->value; }
    void BuildEditor();

    AmpModel model;
};
