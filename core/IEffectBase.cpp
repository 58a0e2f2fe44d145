#include "IEffectBase.h"
#include "ITextCopy.h"
#include "ITrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

IEffectBase::IEffectBase(int parameterCount, const char* channelIOStr, int presetCount,
                         const char* newEffectName, const char* newProductName, const char* newMakerName,
                         int newVersion, int newUniqueId, int newMakerId, int newLatency, bool /*takesMidi*/,
                         bool newDoesChunks, bool newIsInstrument)
    : uniqueId(newUniqueId), makerId(newMakerId), version(newVersion), doesChunks(newDoesChunks),
      isInstrument(newIsInstrument), latency(newLatency)
{
    Trace("IEffectBase::IEffectBase", __LINE__, "%s:%s", newEffectName ? newEffectName : "", TraceTimestamp());
    for (int i = 0; i < parameterCount; ++i) parameters.Add(new IParameter());
    for (int i = 0; i < presetCount; ++i) {
        auto* slot = new IPresetSlot();
        std::snprintf(slot->name, sizeof slot->name, "- %d -", i + 1);
        presets.Add(slot);
    }
    CopyText(effectName, newEffectName);
    CopyText(productName, newProductName);
    CopyText(makerName, newMakerName);
    BuildChannelFrame(channelIOStr);
}

IEffectBase::~IEffectBase()
{
    // The host adapter is already gone: whatever the editor's closing reports
    // must stay in the queue.
    hostDetached = true;
    delete editor;
    editor = nullptr;
    parameters.DeleteAll();
    presets.DeleteAll();
    inputChannels.DeleteAll();
    outputChannels.DeleteAll();
    channelConfigs.DeleteAll();
    delete[] inputSlots;
    delete[] outputSlots;
    delete[] sliceFloat;
    delete[] sliceDouble;
}

int IEffectBase::VersionNumber(bool decimal) const
{
    if (!decimal) return version;
    const int major = static_cast<int>(static_cast<std::uint32_t>(version) >> 16);
    const int minor = (version >> 8) & 0xFF;
    const int patch = version & 0xFF;
    return (major * 100 + minor) * 100 + patch;
}

void IEffectBase::ResetAudioState() { IEffectLock::Scope hold(lock); }
void IEffectBase::ParameterChanged(int) { IEffectLock::Scope hold(lock); }
void IEffectBase::ActiveChanged(bool) { IEffectLock::Scope hold(lock); }
void IEffectBase::HandleMidiMessage(const IMidiMessage& message) { SendMidiToHost(message); }

bool IEffectBase::GetNoteName(int, char* text, std::size_t textSize)
{
    if (text && textSize > 0) text[0] = '\0';
    return false;
}

int IEffectBase::QueryHost() { return hostKind; }

void IEffectBase::AttachEditor(IEffectEditor* newEditor)
{
    if (!newEditor) return;
    IEffectLock::Scope hold(lock);
    for (int i = 0; i < ParameterCount(); ++i)
        newEditor->ApplyParameterFromPlugin(i, Parameter(i)->Normalized(), true);
    newEditor->CreateSurface();
    // A second attachment replaces the first; attaching the same editor again must not free it.
    if (editor != newEditor) delete editor;
    editor = newEditor;
}

void IEffectBase::SetLatency(int samples) { latency = samples; }

void IEffectBase::SetParameterFromGUI(int index, double normalized)
{
    Trace("IEffectBase::SetParameterFromGUI", __LINE__, "%d:%f", index, normalized);
    ApplyNormalizedValue(index, normalized, ValueSource::Editor);
    DeliverHostCalls();
}

void IEffectBase::QueueHostCall(const IHostCall& call)
{
    IEffectLock::Scope hold(lock);
    if (!hostDetached) hostCalls.Add(call);
}

void IEffectBase::DeliverHostCalls()
{
    if (lock.HeldByCurrentThread()) return;
    // Only the delivering thread touches the batch (deliveringHostCalls says who).
    std::vector<IHostCall>& batch = deliveryBatch;
    {
        IEffectLock::Scope hold(lock);
        if (deliveringHostCalls || hostDetached || hostCalls.Empty()) return;
        deliveringHostCalls = true;
        hostCalls.TakeAll(batch);
    }
    // The host may call back into the plug-in from any of these, and queue more:
    // those follow in a later round of this loop, after everything queued before.
    for (;;) {
        for (const IHostCall& call : batch) {
            switch (call.kind) {
            case IHostCall::BeginEdit: HostBeginEdit(call.index); break;
            case IHostCall::Automate: HostAutomate(call.index, call.value); break;
            case IHostCall::EndEdit: HostEndEdit(call.index); break;
            case IHostCall::UpdateDisplay: HostUpdateDisplay(); break;
            case IHostCall::SizeWindow: HostSizeWindow(call.index, static_cast<int>(call.value)); break;
            }
        }
        batch.clear();
        IEffectLock::Scope hold(lock);
        if (hostDetached || hostCalls.Empty()) {
            deliveringHostCalls = false;
            return;
        }
        hostCalls.TakeAll(batch);
    }
}

void IEffectBase::ReportBeginEdit(int index)
{
    QueueHostCall({IHostCall::BeginEdit, index, 0.0});
    DeliverHostCalls();
}

void IEffectBase::ReportEndEdit(int index)
{
    QueueHostCall({IHostCall::EndEdit, index, 0.0});
    DeliverHostCalls();
}

void IEffectBase::DetachFromHost()
{
    if (editor) editor->CloseEditorWindow();
    DeliverHostCalls();
    IEffectLock::Scope hold(lock);
    hostDetached = true;
    hostCalls.Clear();
}

bool IEffectBase::ApplyNormalizedValue(int index, double normalized, ValueSource source)
{
    IEffectLock::Scope hold(lock);
    IParameter* p = Parameter(index);
    // A non-finite value reaches neither the parameter, the editor nor the host.
    if (!p || !std::isfinite(normalized)) return false;
    // Hosts and controls speak 0..1; anything outside would store a value the
    // host reads back differently and a saved project restores differently.
    normalized = std::clamp(normalized, 0.0, 1.0);
    // The editor's bound controls take the value. For the editor's own edit this
    // is no change to the control that made it, but it re-syncs a control that
    // host automation moved between that control's change and this call, so
    // the panel never ends up showing a value the parameter does not hold.
    if (editor) editor->ApplyParameterFromPlugin(index, normalized, true);
    const double before = p->value;
    // A host hears values in single precision: sending back what it read is no
    // change, and keeps the exact value (a preset's 0.3 stays 0.3, not 0.3f).
    const bool hostEcho =
        source == ValueSource::Host && static_cast<float>(p->Normalized()) == static_cast<float>(normalized);
    if (!hostEcho) p->SetFromNormalized(normalized);
    // Only a real change counts as the user's edit: a host re-sending the values
    // it just loaded must not make a program change store over a factory preset.
    if (p->value != before) parametersEdited = true;
    if (source == ValueSource::Editor) QueueHostCall({IHostCall::Automate, index, normalized});
    ParameterChanged(index);
    return true;
}

void IEffectBase::NotifyAllParametersChanged()
{
    for (int i = 0; i < ParameterCount(); ++i) ParameterChanged(i);
}

void IEffectBase::RefreshEditorControls()
{
    if (!editor) return;
    for (int i = 0; i < ParameterCount(); ++i) editor->ApplyParameterFromPlugin(i, Parameter(i)->value, false);
}
