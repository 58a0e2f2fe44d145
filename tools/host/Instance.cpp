/*
 * Wraps one effect record. Create checks what the entry point returns and routes it to the Host,
 * and Close undoes, in reverse, the editor, processing and resume states that its flags say this
 * object started. Dispatcher helpers go through Dispatch, which returns 0 once the record is gone.
 * Text calls, chunks and the editor rectangle copy what the plug-in hands back before returning.
 */
#include "Instance.h"

#include "Host.h"

#include <array>
#include <cstdio>

namespace vsthost {

bool Instance::Create(EntryProc entry, Host* toHost)
{
    // Closes any earlier instance first, so one object holds at most one record.
    Close();
    error.clear();
    if (!entry) {
        error = "no entry point";
        return false;
    }
    // With a Host the entry call runs through CallEntry, so requests made during it reach that
    // Host before the record is routed.
    AEffect* record = toHost ? toHost->CallEntry(entry) : entry(nullptr);
    if (!record) {
        error = "the entry point returned no effect";
        return false;
    }
    if (record->magic != kEffectMagic) {
        char found[16];
        std::snprintf(found, sizeof found, "0x%08X", static_cast<unsigned>(record->magic));
        error = std::string("the entry point returned an effect without the VST 2 magic 'VstP' (found ") + found + ")";
        return false;
    }
    if (!record->dispatcher) {
        error = "the entry point returned an effect without a dispatcher";
        return false;
    }
    // Kept and routed only after every check passes; a rejected record leaves effect null.
    effect = record;
    host = toHost;
    if (host) host->Route(effect);
    return true;
}

void Instance::Close()
{
    if (!effect) return;
    if (editorOpen) CloseEditor();
    if (processing) StopProcess();
    if (resumed) Suspend();
    // Unrouted and cleared before effClose frees the record; with effect already null, any later
    // Dispatch on this object returns 0.
    AEffect* closing = effect;
    if (host) host->Unroute(closing);
    effect = nullptr;
    host = nullptr;
    closing->dispatcher(closing, effClose, 0, 0, nullptr, 0.0f);
}

void Instance::CloseAbruptly()
{
    if (!effect) return;
    AEffect* closing = effect;
    effect = nullptr;
    // Cleared without sending the matching calls, so a later Close has nothing left to undo.
    editorOpen = processing = resumed = false;
    closing->dispatcher(closing, effClose, 0, 0, nullptr, 0.0f);
    if (host) host->Unroute(closing);
    host = nullptr;
}

VstIntPtr Instance::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) const
{
    return effect ? effect->dispatcher(effect, opcode, index, value, ptr, opt) : 0;
}

void Instance::Open() { Dispatch(effOpen); }
void Instance::SetSampleRate(float rate) { Dispatch(effSetSampleRate, 0, 0, nullptr, rate); }
void Instance::SetBlockSize(VstInt32 frames) { Dispatch(effSetBlockSize, 0, frames); }

void Instance::SetProcessPrecision(bool doublePrecision)
{
    Dispatch(effSetProcessPrecision, 0, doublePrecision ? 1 : 0);
}

void Instance::Resume()
{
    Dispatch(effMainsChanged, 0, 1);
    // Set only when a call went out, so Close never suspends an effect that was never resumed.
    resumed = effect != nullptr;
}

void Instance::Suspend()
{
    Dispatch(effMainsChanged, 0, 0);
    resumed = false;
}

void Instance::StartProcess()
{
    Dispatch(effStartProcess);
    processing = effect != nullptr;
}

void Instance::StopProcess()
{
    Dispatch(effStopProcess);
    processing = false;
}

std::string Instance::Text(VstInt32 opcode, VstInt32 index) const
{
    // Far larger than the sizes hosts guarantee: some plug-ins copy whole texts.
    std::array<char, 1024> buffer{};
    Dispatch(opcode, index, 0, buffer.data());
    // Forces termination even if the plug-in filled all 1024 bytes; the zeroed buffer gives an
    // empty result when it writes nothing.
    buffer.back() = '\0';
    return buffer.data();
}

std::string Instance::EffectName() const { return Text(effGetEffectName); }
std::string Instance::VendorString() const { return Text(effGetVendorString); }
std::string Instance::ProductString() const { return Text(effGetProductString); }

float Instance::GetParameter(VstInt32 index) const
{
    return effect && effect->getParameter ? effect->getParameter(effect, index) : 0.0f;
}

void Instance::SetParameter(VstInt32 index, float value) const
{
    if (effect && effect->setParameter) effect->setParameter(effect, index, value);
}

std::string Instance::ParameterName(VstInt32 index) const { return Text(effGetParamName, index); }
std::string Instance::ParameterDisplay(VstInt32 index) const { return Text(effGetParamDisplay, index); }
std::string Instance::ParameterLabel(VstInt32 index) const { return Text(effGetParamLabel, index); }

VstInt32 Instance::Program() const { return static_cast<VstInt32>(Dispatch(effGetProgram)); }
void Instance::SetProgram(VstInt32 program) { Dispatch(effSetProgram, 0, program); }
std::string Instance::ProgramName() const { return Text(effGetProgramName); }
std::string Instance::ProgramNameIndexed(VstInt32 program) const { return Text(effGetProgramNameIndexed, program); }

std::vector<std::uint8_t> Instance::GetChunk(bool program) const
{
    void* data = nullptr;
    // The plug-in points data at its own buffer and returns the size; a size of 0 or less, or a
    // null pointer, gives an empty vector.
    const VstIntPtr size = Dispatch(effGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || !data) return {};
    // Copied at once: the plug-in's buffer is only good until its next call.
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return {bytes, bytes + size};
}

bool Instance::SetChunk(const std::vector<std::uint8_t>& bytes, bool program)
{
    // The interface passes a non-const pointer; the plug-in gets its own copy to read.
    std::vector<std::uint8_t> copy = bytes;
    // Any nonzero return counts as taken.
    return Dispatch(effSetChunk, program ? 1 : 0, static_cast<VstIntPtr>(copy.size()), copy.data()) != 0;
}

bool Instance::EditorRect(ERect& rect) const
{
    ERect* given = nullptr;
    // Fails on a zero return or a null rectangle; otherwise the plug-in's rectangle is copied out
    // before its storage can change.
    if (Dispatch(effEditGetRect, 0, 0, &given) == 0 || !given) return false;
    rect = *given;
    return true;
}

bool Instance::OpenEditor(void* parent)
{
    // Tracks only a successful open, so Close sends effEditClose just when effEditOpen returned
    // nonzero.
    editorOpen = Dispatch(effEditOpen, 0, 0, parent) != 0;
    return editorOpen;
}

void Instance::CloseEditor()
{
    Dispatch(effEditClose);
    editorOpen = false;
}

void Instance::IdleEditor() const { Dispatch(effEditIdle); }

bool Instance::CanReplace() const
{
    // Needs both the pointer and its flag; a pointer without effFlagsCanReplacing counts as not
    // offered.
    return effect && effect->processReplacing && (effect->flags & effFlagsCanReplacing);
}

bool Instance::CanDoubleReplace() const
{
    return effect && effect->processDoubleReplacing && (effect->flags & effFlagsCanDoubleReplacing);
}

// Only the pointer is checked here; there is no flag for the accumulating call.
bool Instance::CanAccumulate() const { return effect && effect->process; }

bool Instance::ProcessReplacing(float** inputs, float** outputs, VstInt32 frames) const
{
    if (!effect || !effect->processReplacing) return false;
    effect->processReplacing(effect, inputs, outputs, frames);
    return true;
}

bool Instance::ProcessDoubleReplacing(double** inputs, double** outputs, VstInt32 frames) const
{
    if (!effect || !effect->processDoubleReplacing) return false;
    effect->processDoubleReplacing(effect, inputs, outputs, frames);
    return true;
}

bool Instance::ProcessAccumulating(float** inputs, float** outputs, VstInt32 frames) const
{
    if (!effect || !effect->process) return false;
    effect->process(effect, inputs, outputs, frames);
    return true;
}

} // namespace vsthost
