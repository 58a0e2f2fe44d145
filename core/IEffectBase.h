#pragma once
#include "IByteBuffer.h"
#include "IChannelFrame.h"
#include "IEffectLock.h"
#include "IHostCalls.h"
#include "IOwnedList.h"
#include "IParameter.h"
#include "IEffectEditor.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A short MIDI message as the plug-in sees it.
struct IMidiMessage {
    std::int32_t offset = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

struct IPresetSlot {
    static constexpr std::size_t NameSize = 256;
    bool initialized = false;
    char name[NameSize] = {};
    IByteBuffer state;
};

// The host-neutral core of the plug-in: identity, parameters, presets, the
// processing frame and the lock. The host adapter implements the Host* operations.
class IEffectBase {
public:
    static constexpr std::size_t NameSize = 128;
    // Larger block sizes are refused (longer blocks are processed in slices).
    static constexpr int MaxBlockSize = 1 << 20;

    IEffectBase(int parameterCount, const char* channelIOStr, int presetCount, const char* effectName,
                const char* productName, const char* makerName, int version, int uniqueId, int makerId,
                int latency, bool takesMidi, bool doesChunks, bool isInstrument);
    virtual ~IEffectBase();
    IEffectBase(const IEffectBase&) = delete;
    IEffectBase& operator=(const IEffectBase&) = delete;

    // Virtual operations, in their table order.
    virtual void ResetAudioState();
    virtual void ParameterChanged(int index);
    virtual void ProcessAudio(double** inputs, double** outputs, int frames);
    virtual void EditorOpened() {}
    virtual void EditorClosed() {}
    virtual void ReservedHook1() {}
    virtual void ActiveChanged(bool active);
    virtual void HandleMidiMessage(const IMidiMessage& message);
    virtual bool GetNoteName(int note, char* text, std::size_t textSize);
    virtual bool SaveState(IByteBuffer& buffer);
    virtual std::int32_t LoadState(const IByteBuffer& buffer, std::int32_t start);
    virtual std::intptr_t HostBeginEdit(int index) = 0;
    virtual void HostAutomate(int index, double normalized) = 0;
    virtual std::intptr_t HostEndEdit(int index) = 0;
    virtual int HostSamplePos() = 0;
    virtual double HostTempo() = 0;
    virtual void HostTimeSignature(int& numerator, int& denominator) = 0;
    virtual int QueryHost();
    virtual void RefreshEditorRect() = 0;
    virtual void ReservedHook2() {}
    virtual void PrepareForHost() = 0;
    virtual void AttachEditor(IEffectEditor* newEditor);
    virtual void SetBlockSize(int frames);
    virtual void SetLatency(int samples);
    virtual bool SendMidiToHost(const IMidiMessage& message) = 0;
    virtual bool SendMidiListToHost(const IMidiMessage* messages, int count) = 0;
    // The host should read every value, name and program name again.
    virtual void HostUpdateDisplay() {}
    // The editor's window wants this size (device pixels); hosts that can,
    // resize their frame.
    virtual void HostSizeWindow(int, int) {}

    // Plain operations.
    int ParameterCount() const { return parameters.Count(); }
    IParameter* Parameter(int index) const { return parameters.Get(index); }
    int VersionNumber(bool decimal) const;
    void ChangeSampleRate(double rate) { sampleRate = rate; }
    void SetParameterFromGUI(int index, double normalized);
    void NotifyAllParametersChanged();
    void RefreshEditorControls();
    void SetHost(const char* productText, int packedVersion);
    IEffectLock& Lock() { return lock; }

    // Calls to the host. They are queued under the lock and sent, in order, by
    // DeliverHostCalls once no lock is held: never from the audio callback, and
    // never while the audio thread could be waiting on this thread.
    void QueueHostCall(const IHostCall& call);
    // Sends what is queued. Does nothing while this thread holds the lock (the
    // caller that releases it last delivers), while another thread is delivering
    // (it sends these too), or once the plug-in is being destroyed.
    void DeliverHostCalls();
    // The user took hold of a parameter (begin-edit) or let go of it (end-edit).
    void ReportBeginEdit(int index);
    void ReportEndEdit(int index);
    // Closes the editor window while the whole plug-in still exists, so a gesture
    // it ends reaches the host; from then on the host hears nothing more.
    void DetachFromHost();
    IEffectEditor* Editor() const { return editor; }

    // Presets and state.
    bool SerializeParams(IByteBuffer& buffer);
    std::int32_t UnserializeParams(const IByteBuffer& buffer, std::int32_t start);
    void AddPresetFromValues(const char* name, ...);
    void FillPresetsWithCurrent(const char* name, int count);
    void EnsureOnePreset();
    bool LoadPreset(int index);
    void StoreCurrentPreset(const char* name);
    const char* PresetName(int index) const;
    void NextUserPresetName(char* out, std::size_t outSize) const;
    int CurrentPresetIndex() const { return currentPreset; }
    int PresetCount() const { return presets.Count(); }
    IPresetSlot* Preset(int index) const { return presets.Get(index); }
    bool ParametersEdited() const { return parametersEdited; }

    // Channel configurations and the processing frame.
    int InputChannelCount() const { return inputChannels.Count(); }
    int OutputChannelCount() const { return outputChannels.Count(); }
    int ChannelConfigCount() const { return channelConfigs.Count(); }
    const IChannelConfig* ChannelConfig(int index) const { return channelConfigs.Get(index); }
    bool LegalIO(int nIn, int nOut) const;
    void SetInputConnections(int first, int count, bool connected);
    void SetOutputConnections(int first, int count, bool connected);
    void AttachInputs(int first, int count, float** buffers, int frames);
    void AttachInputs(int first, int count, double** buffers);
    void AttachOutputs(int first, int count, float** buffers);
    void AttachOutputs(int first, int count, double** buffers);
    void RunBlock(int frames);
    void RunBlockToFloat(int frames);
    void RunBlockAddToFloat(int frames);
    void RestrictExtraChannels();
    // A whole host block, cut into slices of at most blockSize frames so that a
    // host breaking its block-size promise cannot overrun the scratch arrays.
    void ProcessHostFloat(float** inputs, float** outputs, int frames, bool accumulate);
    void ProcessHostDouble(double** inputs, double** outputs, int frames);
    const IInputChannel* InputChannel(int index) const { return inputChannels.Get(index); }
    const IOutputChannel* OutputChannel(int index) const { return outputChannels.Get(index); }
    double** InputSlots() const { return inputSlots; }
    double** OutputSlots() const { return outputSlots; }

    // Identity and host-facing values.
    char effectName[NameSize] = {};
    char productName[NameSize] = {};
    char makerName[NameSize] = {};
    std::int32_t uniqueId = 0;
    std::int32_t makerId = 0;
    std::int32_t version = 0;
    std::int32_t hostKind = -1;
    std::int32_t hostVersion = 0;
    bool doesChunks = false;
    bool isInstrument = false;
    std::int32_t latency = 0;

    double SampleRate() const { return sampleRate; }
    std::int32_t BlockSize() const { return blockSize; }

protected:
    double sampleRate = 44100.0;
    std::int32_t blockSize = 0;

    enum class ValueSource { Host, Editor };
    // The one path of a normalised value from outside into a parameter: checks the
    // index and finiteness, clamps to 0..1, hands it to the editor's controls,
    // tells the host (editor values), marks a real change as an edit and runs
    // ParameterChanged. False when the value was refused.
    bool ApplyNormalizedValue(int index, double normalized, ValueSource source);
    // Marks the current values as differing from the current preset by the
    // user's hand (a restored state counts).
    void MarkParametersEdited() { parametersEdited = true; }

    void BuildChannelFrame(const char* channelIOStr);
    void RunBlockIntoFloat(int frames, bool accumulate);
    IPresetSlot* FreeSlot() const;

    IOwnedList<IChannelConfig> channelConfigs;
    IOwnedList<IParameter> parameters;
    IEffectEditor* editor = nullptr;
    IOwnedList<IPresetSlot> presets;
    std::int32_t currentPreset = 0;
    // Set when the host or the editor changes a parameter, cleared when the current
    // preset is loaded or stored: only then do the values differ by the user's hand.
    bool parametersEdited = false;
    double** inputSlots = nullptr;
    double** outputSlots = nullptr;
    IOwnedList<IInputChannel> inputChannels;
    IOwnedList<IOutputChannel> outputChannels;
    // Offset copies of the host's channel pointers for one slice of a long block.
    float** sliceFloat = nullptr;
    double** sliceDouble = nullptr;
    IEffectLock lock;
    IHostCallQueue hostCalls;
    std::vector<IHostCall> deliveryBatch;
    bool deliveringHostCalls = false;
    bool hostDetached = false;
};
