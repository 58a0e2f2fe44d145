/*
 * Declares the adapter's host-facing surface. Static entries, which the effect record points to,
 * turn the record back into the instance and call the protected members. Overrides give the base
 * its way of reaching the host. The host is handed the addresses of several members: the record,
 * the editor rectangle, the two arrangements and the two chunk buffers. Those addresses stay valid
 * only until effClose deletes the instance.
 */
#pragma once
#include "IEffectBase.h"
#include "Vst2Abi.h"

// The VST 2 adapter: the effect record the host holds, the dispatcher and the
// audio and parameter callbacks, and the host requests of the plug-in base.
class IVstEffect : public IEffectBase {
public:
    // The MIDI flag is passed to the base and also kept as the adapter's own doesMidi.
    IVstEffect(audioMasterCallback hostCallback, int parameterCount, const char* channelIOStr, int presetCount,
               const char* effectName, const char* productName, const char* makerName, int version, int uniqueId,
               int makerId, int latency, bool doesMidi, bool doesChunks, bool isInstrument);
    ~IVstEffect() override;

    std::intptr_t HostBeginEdit(int index) override;
    void HostAutomate(int index, double normalized) override;
    std::intptr_t HostEndEdit(int index) override;
    int HostSamplePos() override;
    double HostTempo() override;
    void HostTimeSignature(int& numerator, int& denominator) override;
    int QueryHost() override;
    void RefreshEditorRect() override;
    void PrepareForHost() override;
    void AttachEditor(IEffectEditor* newEditor) override;
    void SetLatency(int samples) override;
    bool SendMidiToHost(const IMidiMessage& message) override;
    bool SendMidiListToHost(const IMidiMessage* messages, int count) override;
    void HostUpdateDisplay() override;
    void HostSizeWindow(int width, int height) override;

    bool ForwardEventToHost(VstEvent* event);
    // This is the address given to the host; it stays valid until effClose deletes the instance.
    AEffect* EffectRecord() { return &effectRecord; }
    bool DoesMidi() const { return doesMidi; }

    // Effect-record entries.
    static VstIntPtr VSTDispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt);
    static void VSTProcess(AEffect* effect, float** inputs, float** outputs, VstInt32 frames);
    static void VSTProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames);
    static void VSTProcessDoubleReplacing(AEffect* effect, double** inputs, double** outputs, VstInt32 frames);
    static float VSTGetParameter(AEffect* effect, VstInt32 index);
    static void VSTSetParameter(AEffect* effect, VstInt32 index, float value);

protected:
    VstIntPtr DispatchFromHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    void SetParameterFromHost(VstInt32 index, float value);
    float GetParameterForHost(VstInt32 index);
    // Omitted arguments default to zero and null, so a short request needs only its opcode.
    VstIntPtr CallHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    void PrepareHostBuffers(float** inputs, float** outputs, VstInt32 frames);
    void PrepareHostBuffers(double** inputs, double** outputs, VstInt32 frames);
    template <typename Sample>
    void RunHostBlock(Sample** inputs, Sample** outputs, VstInt32 frames, bool accumulate);
    static void FormatNormalizedForHost(const IParameter& p, double normalized, char* text);
    VstIntPtr GetChunk(bool bank, void** out);
    VstIntPtr SetChunk(bool bank, const void* bytes, VstIntPtr length);
    VstIntPtr ProcessEvents(VstEvents* events);
    VstIntPtr PinProperties(bool input, VstInt32 index, VstPinProperties* pin);
    void ApplySpeakerArrangement(const VstSpeakerArrangement* inputs, const VstSpeakerArrangement* outputs);

    // Returned to the host by address from effEditGetRect, so it must outlive that call.
    ERect editorRect{};
    audioMasterCallback hostCallback = nullptr;
    // Both are handed out by address from effGetSpeakerArrangement.
    VstSpeakerArrangement inputArrangement{};
    VstSpeakerArrangement outputArrangement{};
    bool hostPrepared = false;
    bool doesMidi = false;
    // These own the bytes whose address GetChunk returns; that address holds until the same buffer
    // is written again or the instance is destroyed.
    IByteBuffer programState;
    IByteBuffer bankState;
    AEffect effectRecord{};
};

// The object behind an effect record handed out by the entry point.
inline IVstEffect* EffectFromRecord(AEffect* effect)
{
    // A null record gives null; otherwise the object field set by the constructor is cast to
    // IVstEffect without a check.
    return effect ? static_cast<IVstEffect*>(effect->object) : nullptr;
}
