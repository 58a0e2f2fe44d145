// Continues IVstEffect: the dispatcher and the state chunks.
#include "IPresets.h"
#include "ITextCopy.h"
#include "ITrace.h"
#include "IVstEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// A chunk this large cannot come from this plug-in: treat it as a host fault
// rather than copying that much memory from an unknown pointer.
constexpr VstIntPtr MaxChunkBytes = 1 << 20;

const char* OpcodeName(VstInt32) { return ""; }

// Copies one of the plug-in's names into a host buffer of the given size: 1 when copied.
VstIntPtr CopyToHost(char* text, std::size_t size, const char* name)
{
    if (!text) return 0;
    CopyText(text, size, name);
    return 1;
}
} // namespace

VstIntPtr IVstEffect::VSTDispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                    float opt)
{
    IVstEffect* plugin = EffectFromRecord(effect);
    return plugin ? plugin->DispatchFromHost(opcode, index, value, ptr, opt) : 0;
}

VstIntPtr IVstEffect::DispatchFromHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (opcode == effClose) {
        {
            IEffectLock::Scope hold(lock);
            Trace("IVstEffect::VSTDispatcher", __LINE__, "%d(%s):%d:%d", opcode, OpcodeName(opcode), index,
                  static_cast<int>(value));
        }
        // The editor closes, and a gesture it ends reaches the host, while the
        // whole object exists; the destructors call no host.
        DetachFromHost();
        // The lock lives inside the object: leave it before destroying the object.
        delete this;
        return 0;
    }
    if (opcode == effEditIdle) {
        // Redrawing takes no plug-in lock: the editor is built with the instance
        // and lives as long as it, and the audio thread must not wait for a paint.
        if (editor) editor->EditorIdle();
        return 0;
    }
    VstIntPtr result = 0;
    bool queued = false;
    {
        IEffectLock::Scope hold(lock);
        if (opcode == effIdle) return 0;
        Trace("IVstEffect::VSTDispatcher", __LINE__, "%d(%s):%d:%d", opcode, OpcodeName(opcode), index,
              static_cast<int>(value));
        const std::size_t before = hostCalls.Size();
        result = Dispatch(opcode, index, value, ptr, opt);
        queued = hostCalls.Size() != before;
    }
    // What this request queued for the host (the end of a gesture its editor
    // closing cut short, a display update) goes now, with the lock free. A
    // request that queued nothing delivers nothing: hosts send some requests
    // from the audio thread, which must never call them back.
    if (queued) DeliverHostCalls();
    return result;
}

VstIntPtr IVstEffect::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    auto* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen:
        PrepareForHost();
        NotifyAllParametersChanged();
        return 0;
    case effSetProgram:
        // Keep the user's edits in the preset being left. A fresh instance's defaults
        // are no edit: storing them would overwrite the first factory preset.
        if (!doesChunks && parametersEdited) StoreCurrentPreset(nullptr);
        LoadPreset(value >= 0 && value < PresetCount() ? static_cast<int>(value) : -1);
        // The host's own controls show the new program's values and name.
        QueueHostCall({IHostCall::UpdateDisplay});
        return 0;
    case effGetProgram:
        return currentPreset;
    case effSetProgramName:
        if (text) {
            char name[IPresetSlot::NameSize];
            CopyText(name, text);
            StoreCurrentPreset(name);
            QueueHostCall({IHostCall::UpdateDisplay});
        }
        return 0;
    case effGetProgramName:
        if (text) CopyText(text, kVstMaxProgNameLen, PresetName(currentPreset));
        return 0;
    case effGetParamLabel:
    case effGetParamName:
    case effGetParamDisplay: {
        const IParameter* p = Parameter(index);
        if (!p || !text) return 0;
        if (opcode == effGetParamLabel) CopyText(text, kVstMaxParamStrLen, p->Label());
        else if (opcode == effGetParamName) CopyText(text, kVstMaxParamStrLen, p->Name());
        else p->FormatForHost(p->value, false, text, kVstMaxParamStrLen);
        return 0;
    }
    case effSetSampleRate: {
        // Only a real rate is accepted: zero, negative or NaN would fill every
        // filter with non-numbers.
        const double rate = static_cast<double>(opt);
        if (!(std::isfinite(rate) && rate > 0.0)) return 0;
        ChangeSampleRate(rate);
        ResetAudioState();
        return 0;
    }
    case effSetBlockSize:
        // An impossible size is refused whole: the old size and the audio state stay.
        if (value < 1 || value > MaxBlockSize) return 0;
        SetBlockSize(static_cast<int>(value));
        if (BlockSize() == value) ResetAudioState();
        return 0;
    case effMainsChanged:
        if (value != 0) {
            ActiveChanged(true);
        } else {
            ActiveChanged(false);
            ResetAudioState();
        }
        return 0;
    case effEditGetRect:
        if (!ptr || !editor) return 0;
        // The size follows the scale, which the user or the system may have changed.
        editor->RefreshScale();
        RefreshEditorRect();
        *static_cast<ERect**>(ptr) = &editorRect;
        return 1;
    case effEditOpen:
        if (!editor) return 0;
        if (!editor->OpenEditorWindow(ptr)) return 0;
        EditorOpened();
        return 1;
    case effEditClose:
        if (!editor) return 0;
        EditorClosed();
        editor->CloseEditorWindow();
        return 1;
    case effIdentify:
        return FourCharCode('N', 'v', 'E', 'f');
    case effGetChunk:
        return GetChunk(index == 0, static_cast<void**>(ptr));
    case effSetChunk:
        return SetChunk(index == 0, ptr, value);
    case effProcessEvents:
        return ProcessEvents(static_cast<VstEvents*>(ptr));
    case effCanBeAutomated:
        return 1;
    case effGetProgramNameIndexed:
        if (!text) return 0;
        CopyText(text, kVstMaxProgNameLen, PresetName(index));
        return text[0] != '\0' ? 1 : 0;
    case effGetInputProperties:
        return PinProperties(true, index, static_cast<VstPinProperties*>(ptr));
    case effGetOutputProperties:
        return PinProperties(false, index, static_cast<VstPinProperties*>(ptr));
    case effGetPlugCategory:
        return kPlugCategEffect;
    case effProcessVarIo:
        return 0;
    case effSetSpeakerArrangement:
        ApplySpeakerArrangement(reinterpret_cast<const VstSpeakerArrangement*>(value),
                                static_cast<const VstSpeakerArrangement*>(ptr));
        return 1;
    case effGetEffectName:
        return CopyToHost(text, kVstMaxEffectNameLen, effectName);
    case effGetVendorString:
        return CopyToHost(text, kVstMaxVendorStrLen, makerName);
    case effGetProductString:
        return CopyToHost(text, kVstMaxProductStrLen, productName);
    case effVendorSpecific:
        // A host announcing the scale of its windows ('PreS', 'AeCs', the factor in opt).
        if (index == FourCharCode('P', 'r', 'e', 'S') && value == FourCharCode('A', 'e', 'C', 's')) {
            if (!editor) return 0;
            editor->SetHostScale(static_cast<double>(opt));
            return 1;
        }
        if (index != effGetParamDisplay || !text) return 0;
        if (value >= 0 && value < ParameterCount())
            FormatNormalizedForHost(*Parameter(static_cast<int>(value)), static_cast<double>(opt), text);
        return 0xBEEF;
    case effCanDo: {
        if (!text) return 0;
        Trace("IVstEffect::VSTDispatcher", __LINE__, "VSTCanDo(%s)", text);
        if (std::strcmp(text, "receiveVstTimeInfo") == 0) return 1;
        static const char* const midiCapabilities[] = {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents",
                                                       "receiveVstMidiEvent"};
        if (doesMidi)
            for (const char* capability : midiCapabilities)
                if (std::strcmp(text, capability) == 0) return 1;
        return 0;
    }
    case effGetVstVersion:
        return 2400;
    case effGetMidiKeyName: {
        auto* key = static_cast<MidiKeyName*>(ptr);
        if (!key) return 0;
        key->keyName[0] = '\0';
        return GetNoteName(key->thisKeyNumber, key->keyName, sizeof key->keyName) ? 1 : 0;
    }
    case effGetSpeakerArrangement:
        if (value) *reinterpret_cast<VstSpeakerArrangement**>(value) = &inputArrangement;
        if (ptr) *static_cast<VstSpeakerArrangement**>(ptr) = &outputArrangement;
        return 1;
    default:
        return 0;
    }
}

// The text a host shows for a normalised value. For stepped parameters it names
// the value that setting this normalised value selects (setting rounds, while the
// display of a real value truncates), so an automation lane shows what is heard.
void IVstEffect::FormatNormalizedForHost(const IParameter& p, double normalized, char* text)
{
    if (p.kind == IParameter::KindContinuous || !std::isfinite(normalized)) {
        p.FormatForHost(normalized, true, text, kVstMaxParamStrLen);
        return;
    }
    p.FormatForHost(p.ValueForNormalized(std::clamp(normalized, 0.0, 1.0)), false, text, kVstMaxParamStrLen);
}

VstIntPtr IVstEffect::GetChunk(bool bank, void** out)
{
    if (!out) return 0;
    IByteBuffer& buffer = bank ? bankState : programState;
    StampStateHeader(buffer);
    if (bank) StoreCurrentPreset(nullptr);
    const bool ok = SaveState(buffer);
    if (!ok || buffer.Size() <= 0) return 0;
    *out = buffer.Data();
    return buffer.Size();
}

VstIntPtr IVstEffect::SetChunk(bool bank, const void* bytes, VstIntPtr length)
{
    if (!bytes) return 0;
    if (length < 0 || length > MaxChunkBytes) return 0;
    IByteBuffer& buffer = bank ? bankState : programState;
    if (buffer.ResizeZeroFilled(static_cast<std::int32_t>(length)) < 0) return 0;
    if (length > 0) std::memcpy(buffer.Data(), bytes, static_cast<std::size_t>(length));
    std::int32_t start = 0;
    const std::int32_t version = ReadStateHeader(buffer, start);
    // A chunk without one whole value is no saved state: restoring it would zero
    // the first parameter (Level, silencing the amplifier) and overwrite the preset.
    if (ParameterCount() > 0 && !HoldsWholeValue(buffer, start)) return 0;
    const std::int32_t position = LoadState(buffer, start);
    // Even a partly restored state changed values the host shows.
    QueueHostCall({IHostCall::UpdateDisplay});
    // Restored values differ from the current preset as much as edited ones do:
    // a later program change must keep them in the preset being left.
    MarkParametersEdited();
    if (!(bank && version >= StateVersion)) StoreCurrentPreset(nullptr);
    if (position < 0) return 0;
    RefreshEditorControls();
    return 1;
}

VstIntPtr IVstEffect::ProcessEvents(VstEvents* events)
{
    if (!events) return 0;
    // The list is variable-length: hosts send any number of events, so it is read
    // through a pointer to its first entry, not through the declared array.
    VstEvent* const* list = &events->events[0];
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        VstEvent* event = list[i];
        if (!event) continue;
        if (event->type == kVstMidiType) {
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
            IMidiMessage message;
            message.offset = midi->deltaFrames;
            message.status = static_cast<std::uint8_t>(midi->midiData[0]);
            message.data1 = static_cast<std::uint8_t>(midi->midiData[1]);
            message.data2 = static_cast<std::uint8_t>(midi->midiData[2]);
            HandleMidiMessage(message);
        } else {
            ForwardEventToHost(event);
        }
    }
    return 1;
}

VstIntPtr IVstEffect::PinProperties(bool input, VstInt32 index, VstPinProperties* pin)
{
    const int count = input ? InputChannelCount() : OutputChannelCount();
    if (!pin || index < 0 || index >= count) return 0;
    pin->flags = kVstPinIsActive;
    if (index % 2 == 0) pin->flags = kVstPinIsActive | kVstPinIsStereo;
    std::snprintf(pin->label, kVstMaxPinLabelLen, input ? "Input %d" : "Output %d", index + 1);
    return 1;
}

void IVstEffect::ApplySpeakerArrangement(const VstSpeakerArrangement* inputs, const VstSpeakerArrangement* outputs)
{
    // A channel count outside 0..channels is cut to that range.
    if (inputs) {
        const int n = std::clamp(inputs->numChannels, 0, InputChannelCount());
        SetInputConnections(0, n, true);
        SetInputConnections(n, InputChannelCount() - n, false);
    }
    if (outputs) {
        const int n = std::clamp(outputs->numChannels, 0, OutputChannelCount());
        SetOutputConnections(0, n, true);
        SetOutputConnections(n, OutputChannelCount() - n, false);
    }
}
