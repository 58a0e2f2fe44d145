// Continues IEffectBase: presets, the parameter state and its chunk header.
#include "IEffectBase.h"
#include "IPresets.h"
#include "ITextCopy.h"
#include "ITrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void StampStateHeader(IByteBuffer& buffer)
{
    // Clearing first puts the magic at offset 0 and the version at 4, ahead of the doubles that
    // SerializeParams appends.
    buffer.Clear();
    buffer.PutInt32(StateVersionMagic);
    buffer.PutInt32(StateVersion);
}

std::int32_t ReadStateHeader(const IByteBuffer& buffer, std::int32_t& startPosition)
{
    startPosition = 0;
    std::int32_t version = 0, magic = 0;
    // GetInt32 returns the position after the read, so 4 and 8 mean a whole field was read. A
    // wrong magic leaves start 0 and version 0; a magic without a version gives start -1.
    if (buffer.GetInt32(0, magic) == 4 && magic == StateVersionMagic) {
        if (buffer.GetInt32(4, version) == 8) startPosition = 8;
        else startPosition = -1;
    }
    return version;
}

bool HoldsWholeValue(const IByteBuffer& buffer, std::int32_t start)
{
    double unused = 0.0;
    // A negative position from GetDouble means fewer than eight bytes remain at start.
    return start >= 0 && buffer.GetDouble(start, unused) >= 0;
}

bool IEffectBase::SaveState(IByteBuffer& buffer) { return SerializeParams(buffer); }

std::int32_t IEffectBase::LoadState(const IByteBuffer& buffer, std::int32_t start)
{
    return UnserializeParams(buffer, start);
}

bool IEffectBase::SerializeParams(IByteBuffer& buffer)
{
    // Held for the whole loop, so every value is read under the same lock.
    IEffectLock::Scope hold(lock);
    bool ok = true;
    // The loop stops at the first failed put, leaving only the leading values in the buffer and
    // returning false.
    for (int i = 0; i < ParameterCount() && ok; ++i) {
        const std::int32_t before = buffer.Size();
        // A put that could not grow the buffer leaves its size unchanged.
        ok = buffer.PutDouble(Parameter(i)->value) > before;
    }
    return ok;
}

std::int32_t IEffectBase::UnserializeParams(const IByteBuffer& buffer, std::int32_t start)
{
    IEffectLock::Scope hold(lock);
    std::int32_t pos = start;
    for (int i = 0; i < ParameterCount() && pos >= 0; ++i) {
        IParameter* p = Parameter(i);
        Trace("IEffectBase::UnserializeParams", __LINE__, "%d %s", i, p->Name());
        double v = 0.0;
        // A short buffer ends the loop. The parameter that could not be read gets 0, clamped into
        // its range by SetValue, and the later ones keep their values.
        pos = buffer.GetDouble(pos, v);
        if (pos < 0) v = 0.0;
        p->SetValue(v);
    }
    // Observers hear of every parameter, even after a partial read.
    NotifyAllParametersChanged();
    return pos;
}

IPresetSlot* IEffectBase::FreeSlot() const
{
    for (int i = 0; i < PresetCount(); ++i)
        if (!Preset(i)->initialized) return Preset(i);
    return nullptr;
}

void IEffectBase::AddPresetFromValues(const char* name, ...)
{
    IPresetSlot* slot = FreeSlot();
    if (!slot) return;
    slot->initialized = true;
    CopyText(slot->name, name);
    slot->state.Clear(); // an unmarked slot may still hold an earlier store
    std::va_list args;
    va_start(args, name);
    for (int i = 0; i < ParameterCount(); ++i) {
        // Integer-valued kinds are passed as whole numbers, continuous ones as doubles.
        const double v =
            Parameter(i)->IsIntegerValued() ? static_cast<double>(va_arg(args, int)) : va_arg(args, double);
        // Preset states hold bare doubles with no header, so LoadPreset reads them from offset 0.
        slot->state.PutDouble(v);
    }
    va_end(args);
}

void IEffectBase::FillPresetsWithCurrent(const char* name, int count)
{
    // Fills up to count free slots with the same current values, ending early once no slot is
    // free.
    for (int n = 0; n < count; ++n) {
        IPresetSlot* slot = FreeSlot();
        if (!slot) return;
        slot->initialized = true;
        CopyText(slot->name, name ? name : "Default");
        slot->state.Clear(); // an unmarked slot may still hold an earlier store
        SerializeParams(slot->state);
    }
}

void IEffectBase::EnsureOnePreset()
{
    if (PresetCount() > 0) return;
    auto* slot = new IPresetSlot();
    std::snprintf(slot->name, sizeof slot->name, "- %d -", 1);
    // Add deletes the slot itself when the list cannot grow.
    if (!presets.Add(slot)) return;
    slot->initialized = true;
    CopyText(slot->name, "Default");
    SerializeParams(slot->state);
}

bool IEffectBase::LoadPreset(int index)
{
    IPresetSlot* slot = Preset(index);
    if (!slot) return false;
    bool ok;
    if (slot->initialized) {
        // Success needs a position past 0, so at least one parameter was read in full.
        ok = UnserializeParams(slot->state, 0) > 0;
    } else {
        slot->initialized = true;
        // An unused slot becomes a user preset holding the current values, so loading it leaves
        // them unchanged.
        NextUserPresetName(slot->name, sizeof slot->name);
        // Serializing appends: drop what an earlier store left in the unmarked slot,
        // or loading it later would bring back those values instead of these.
        slot->state.Clear();
        ok = SerializeParams(slot->state);
    }
    if (ok) {
        currentPreset = index;
        parametersEdited = false;
        RefreshEditorControls();
    }
    return ok;
}

void IEffectBase::NextUserPresetName(char* out, std::size_t outSize) const
{
    int count = 0;
    for (int i = 0; i < PresetCount(); ++i)
        if (std::strstr(Preset(i)->name, "user preset")) ++count;
    // Counts every preset whose name contains the phrase: with "user preset 1" and "user preset 2"
    // present, the result is "user preset 3".
    if (out && outSize > 0) std::snprintf(out, outSize, "%s %d", "user preset", count + 1);
}

void IEffectBase::StoreCurrentPreset(const char* name)
{
    IPresetSlot* slot = Preset(currentPreset);
    if (!slot) return;
    slot->state.Clear();
    SerializeParams(slot->state);
    parametersEdited = false;
    // A null or empty name keeps the slot's old one.
    if (name && name[0] != '\0') CopyText(slot->name, name);
}

const char* IEffectBase::PresetName(int index) const
{
    const IPresetSlot* slot = Preset(index);
    return slot ? slot->name : "";
}
