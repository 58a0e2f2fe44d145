/*
 * Adapts the plug-in base to the VST 2 host interface. The constructor fills the effect record
 * that the host reads, and that record's object field points back at this instance, so each static
 * entry finds the instance through EffectFromRecord. Audio blocks and parameter reads run under
 * the instance lock. Every request back to the host goes through CallHost, with the record as its
 * first argument. Time queries answer zero when the host gives nothing usable. Channel counts in
 * the record and the arrangements are set at construction and set again once in PrepareForHost,
 * after the host is identified.
 */
#include "IVstEffect.h"
#include "IHostIdentity.h"
#include "ITrace.h"

#include <cmath>
#include <cstring>
#include <type_traits>

IVstEffect::IVstEffect(audioMasterCallback callback, int parameterCount, const char* channelIOStr, int presetCount,
                       const char* effectName, const char* productName, const char* makerName, int version,
                       int uniqueId, int makerId, int latency, bool takesMidi, bool doesChunks, bool isInstrument)
    : IEffectBase(parameterCount, channelIOStr, presetCount, effectName, productName, makerName, version, uniqueId,
                  makerId, latency, takesMidi, doesChunks, isInstrument),
      hostCallback(callback), hostPrepared(false), doesMidi(takesMidi)
{
    Trace("IVstEffect::IVstEffect", __LINE__, "%s", effectName ? effectName : "");

    // Zeroing first leaves every field not set below at zero, including the reserved words, the
    // qualities and the future bytes.
    std::memset(&effectRecord, 0, sizeof effectRecord);
    effectRecord.magic = kEffectMagic;
    effectRecord.dispatcher = &IVstEffect::VSTDispatcher;
    effectRecord.process = &IVstEffect::VSTProcess;
    effectRecord.setParameter = &IVstEffect::VSTSetParameter;
    effectRecord.getParameter = &IVstEffect::VSTGetParameter;
    effectRecord.numPrograms = presetCount;
    effectRecord.numParams = parameterCount;
    effectRecord.numInputs = InputChannelCount();
    effectRecord.numOutputs = OutputChannelCount();
    // Every instance offers both 32- and 64-bit replacing processing; the chunk, mono and synth
    // flags are added only as the arguments and LegalIO(1, -1) allow.
    effectRecord.flags = effFlagsCanReplacing | effFlagsCanDoubleReplacing;
    if (doesChunks) effectRecord.flags |= effFlagsProgramChunks;
    if (LegalIO(1, -1)) effectRecord.flags |= effFlagsCanMono;
    if (isInstrument) effectRecord.flags |= effFlagsIsSynth;
    effectRecord.initialDelay = latency;
    effectRecord.ioRatio = 1.0f;
    // This is the back-pointer that EffectFromRecord reads in every static entry.
    effectRecord.object = this;
    effectRecord.user = nullptr;
    effectRecord.uniqueID = uniqueId;
    effectRecord.version = VersionNumber(true);
    effectRecord.processReplacing = &IVstEffect::VSTProcessReplacing;
    effectRecord.processDoubleReplacing = &IVstEffect::VSTProcessDoubleReplacing;

    std::memset(&editorRect, 0, sizeof editorRect);
    std::memset(&inputArrangement, 0, sizeof inputArrangement);
    std::memset(&outputArrangement, 0, sizeof outputArrangement);
    // The arrangements carry only their channel counts; effGetSpeakerArrangement hands the host
    // pointers to these members.
    inputArrangement.numChannels = InputChannelCount();
    outputArrangement.numChannels = OutputChannelCount();

    // All channels start connected until the host sends a speaker arrangement, and the block size
    // stays 1024 until effSetBlockSize.
    SetInputConnections(0, InputChannelCount(), true);
    SetOutputConnections(0, OutputChannelCount(), true);
    SetBlockSize(1024);
}

IVstEffect::~IVstEffect()
{
    // Releases the chunk bytes whose address GetChunk gave the host.
    bankState.Clear();
    programState.Clear();
}

VstIntPtr IVstEffect::CallHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // A host that gave no callback simply hears nothing from us.
    if (!hostCallback) return 0;
    return hostCallback(&effectRecord, opcode, index, value, ptr, opt);
}

std::intptr_t IVstEffect::HostBeginEdit(int index) { return CallHost(audioMasterBeginEdit, index); }

void IVstEffect::HostAutomate(int index, double normalized)
{
    // The host takes the normalised value as a float, so it is narrowed here.
    CallHost(audioMasterAutomate, index, 0, nullptr, static_cast<float>(normalized));
}

std::intptr_t IVstEffect::HostEndEdit(int index) { return CallHost(audioMasterEndEdit, index); }

void IVstEffect::HostUpdateDisplay() { CallHost(audioMasterUpdateDisplay); }

void IVstEffect::HostSizeWindow(int width, int height)
{
    // Only a host that says it can; one that refuses still shows the editor's
    // own window at its new size.
    char capability[] = "sizeWindow";
    // The capability text is a writable array because the host's ptr argument is non-const; any
    // answer other than exactly 1 counts as a refusal.
    if (CallHost(audioMasterCanDo, 0, 0, capability) != 1) return;
    CallHost(audioMasterSizeWindow, width, height);
}

int IVstEffect::HostSamplePos()
{
    const auto* info = reinterpret_cast<const VstTimeInfo*>(CallHost(audioMasterGetTime, 0, 0));
    // A null answer or a negative position gives 0.
    if (info && info->samplePos >= 0.0) return TruncateToInt32(info->samplePos);
    return 0;
}

double IVstEffect::HostTempo()
{
    if (!hostCallback) return 0.0;
    const auto* info = reinterpret_cast<const VstTimeInfo*>(CallHost(audioMasterGetTime, 0, kVstTempoValid));
    // The tempo counts only when the host marks it valid and it is finite and non-negative;
    // otherwise 0 stands for unknown.
    if (info && (info->flags & kVstTempoValid) && info->tempo >= 0.0 && std::isfinite(info->tempo)) return info->tempo;
    return 0.0;
}

void IVstEffect::HostTimeSignature(int& numerator, int& denominator)
{
    // Both outputs stay zero unless the host flags a valid time signature with non-negative parts,
    // so a caller reads 0/0 as unknown.
    numerator = 0;
    denominator = 0;
    const auto* info = reinterpret_cast<const VstTimeInfo*>(CallHost(audioMasterGetTime, 0, kVstTimeSigValid));
    if (info && (info->flags & kVstTimeSigValid) && info->timeSigNumerator >= 0 && info->timeSigDenominator >= 0) {
        numerator = info->timeSigNumerator;
        denominator = info->timeSigDenominator;
    }
}

int IVstEffect::QueryHost()
{
    // -1 means the host has not been queried yet; any other value is returned without calling the
    // host again.
    if (hostKind != -1) return hostKind;
    char product[256];
    product[0] = '\0';
    CallHost(audioMasterGetProductString, 0, 0, product);
    product[sizeof product - 1] = '\0'; // whatever the host wrote, the text ends inside the buffer
    int packed = 0;
    // The vendor version is requested only when a product name came back, and its decimal digits
    // are repacked into bytes. For example, 20513 gives major 2, minor 5 and revision 13, so
    // packed is 2*65536 + 5*256 + 13 = 132365.
    if (product[0] != '\0') {
        const VstIntPtr v = CallHost(audioMasterGetVendorVersion);
        const VstIntPtr major = v / 10000, minor = (v % 10000) / 100, revision = v % 100;
        packed = static_cast<int>(major * 65536 + minor * 256 + revision);
    }
    SetHost(product, packed);
    return hostKind;
}

void IVstEffect::RefreshEditorRect()
{
    // Without an editor, the rectangle keeps its last values; otherwise it spans from the origin
    // to the editor's width and height, narrowed to 16 bits.
    if (!editor) return;
    editorRect.top = 0;
    editorRect.left = 0;
    editorRect.bottom = static_cast<std::int16_t>(editor->EditorHeight());
    editorRect.right = static_cast<std::int16_t>(editor->EditorWidth());
}

void IVstEffect::PrepareForHost()
{
    // Runs once per instance; effOpen calls it, and later calls return at once.
    if (hostPrepared) return;
    hostPrepared = true;
    const int kind = QueryHost();
    // These hosts mishandle channels beyond the first configuration's.
    if (kind == HostForte || kind == HostAudition || kind == HostOrion || kind == HostSawStudio) RestrictExtraChannels();
    // RestrictExtraChannels can lower the counts, so the record and both arrangements are
    // synchronised again after it.
    effectRecord.numInputs = InputChannelCount();
    inputArrangement.numChannels = InputChannelCount();
    effectRecord.numOutputs = OutputChannelCount();
    outputArrangement.numChannels = OutputChannelCount();
}

void IVstEffect::AttachEditor(IEffectEditor* newEditor)
{
    if (!newEditor) return;
    IEffectBase::AttachEditor(newEditor);
    // A null editor changes nothing; a real one sets the flag that tells the host to ask for the
    // rectangle.
    effectRecord.flags |= effFlagsHasEditor;
    RefreshEditorRect();
}

void IVstEffect::SetLatency(int samples)
{
    effectRecord.initialDelay = samples;
    IEffectBase::SetLatency(samples);
}

bool IVstEffect::SendMidiToHost(const IMidiMessage& message)
{
    // A single 32-byte MIDI event lives on the stack, so the host must take it during the call.
    // Only the status byte and two data bytes are sent, and a null second entry ends the list.
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = 32;
    event.deltaFrames = message.offset;
    event.midiData[0] = static_cast<char>(message.status);
    event.midiData[1] = static_cast<char>(message.data1);
    event.midiData[2] = static_cast<char>(message.data2);
    event.midiData[3] = 0;
    VstEvents events{};
    events.numEvents = 1;
    events.reserved = 0;
    events.events[0] = reinterpret_cast<VstEvent*>(&event);
    events.events[1] = nullptr;
    return CallHost(audioMasterProcessEvents, 0, 0, &events) == 1;
}

bool IVstEffect::SendMidiListToHost(const IMidiMessage* messages, int count)
{
    bool ok = true;
    // Sends every message even after one fails; the result is false if any failed, and true for a
    // null array or a count of zero or less.
    for (int i = 0; i < count && messages; ++i) ok = SendMidiToHost(messages[i]) && ok;
    return ok;
}

bool IVstEffect::ForwardEventToHost(VstEvent* event)
{
    VstEvents events{};
    events.numEvents = 1;
    events.reserved = 0;
    events.events[0] = event;
    events.events[1] = nullptr;
    return CallHost(audioMasterProcessEvents, 0, 0, &events) == 1;
}

// ---- Audio and parameter callbacks ----

void IVstEffect::PrepareHostBuffers(float** inputs, float** outputs, VstInt32 frames)
{
    (void)inputs, (void)outputs, (void)frames;
    // A MIDI-taking instance repeats its request for MIDI before each block; the buffers
    // themselves are not touched.
    if (doesMidi) CallHost(audioMasterWantMidi);
}

void IVstEffect::PrepareHostBuffers(double** inputs, double** outputs, VstInt32 frames)
{
    (void)inputs, (void)outputs, (void)frames;
    if (doesMidi) CallHost(audioMasterWantMidi);
}

// The frame shared by the three audio entries: the whole block under the lock.
template <typename Sample>
void IVstEffect::RunHostBlock(Sample** inputs, Sample** outputs, VstInt32 frames, bool accumulate)
{
    // The lock covers the MIDI request and the processing, so dispatcher work that takes the lock
    // cannot interleave with a block.
    IEffectLock::Scope hold(lock);
    PrepareHostBuffers(inputs, outputs, frames);
    // Only the float path receives the accumulate flag.
    if constexpr (std::is_same_v<Sample, float>) ProcessHostFloat(inputs, outputs, frames, accumulate);
    else ProcessHostDouble(inputs, outputs, frames);
}

void IVstEffect::VSTProcess(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    // The legacy process entry asks for accumulation into the outputs, while the replacing entries
    // overwrite them; a record without an instance does nothing.
    if (IVstEffect* plugin = EffectFromRecord(effect)) plugin->RunHostBlock(inputs, outputs, frames, true);
}

void IVstEffect::VSTProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    if (IVstEffect* plugin = EffectFromRecord(effect)) plugin->RunHostBlock(inputs, outputs, frames, false);
}

void IVstEffect::VSTProcessDoubleReplacing(AEffect* effect, double** inputs, double** outputs, VstInt32 frames)
{
    if (IVstEffect* plugin = EffectFromRecord(effect)) plugin->RunHostBlock(inputs, outputs, frames, false);
}

float IVstEffect::VSTGetParameter(AEffect* effect, VstInt32 index)
{
    Trace("IVstEffect::VSTGetParameter", __LINE__, "%d", index);
    IVstEffect* plugin = EffectFromRecord(effect);
    return plugin ? plugin->GetParameterForHost(index) : 0.0f;
}

void IVstEffect::VSTSetParameter(AEffect* effect, VstInt32 index, float value)
{
    Trace("IVstEffect::VSTSetParameter", __LINE__, "%d:%f", index, static_cast<double>(value));
    if (IVstEffect* plugin = EffectFromRecord(effect)) plugin->SetParameterFromHost(index, value);
}

void IVstEffect::SetParameterFromHost(VstInt32 index, float value)
{
    // The value is widened to double and tagged as coming from the host; unlike reads, this path
    // takes no lock here.
    ApplyNormalizedValue(index, static_cast<double>(value), ValueSource::Host);
}

float IVstEffect::GetParameterForHost(VstInt32 index)
{
    IEffectLock::Scope hold(lock);
    const IParameter* p = Parameter(index);
    // An index that Parameter does not resolve reads as 0.
    return p ? static_cast<float>(p->Normalized()) : 0.0f;
}
