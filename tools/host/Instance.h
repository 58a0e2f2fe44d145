#pragma once
// One plug-in instance as a host holds it, with thin helpers for the dispatcher
// and the process calls.
#include "EntryPoint.h"
#include "Vst2Abi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vsthost {

class Host;

// Made from an entry point, routed to a Host, closed at the end. The helpers pass
// straight through to the plug-in, which decides on which threads they may run;
// Create and Close belong to the thread that owns this object.
class Instance {
public:
    Instance() = default;
    ~Instance() { Close(); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Calls the entry point and keeps the effect record, routed to `host`; a null
    // host gives the plug-in a null callback. False, with Error(), when the entry
    // point gives no record, or one without the VST 2 magic or without a
    // dispatcher; such a record is not closed, since nothing in it can be trusted.
    bool Create(EntryProc entry, Host* host);
    // Closes the editor, stops processing and switches the effect off where this
    // object started them, then effClose; the record is gone afterwards.
    void Close();
    // effClose at once, with the editor open and whatever it holds, as a host
    // that skips effEditClose does; the requests made while closing still reach
    // the host.
    void CloseAbruptly();

    AEffect* Effect() const { return effect; }
    const std::string& Error() const { return error; }

    // 0 when there is no effect.
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const;

    // Set-up, in the order hosts use.
    void Open();
    void SetSampleRate(float rate);
    void SetBlockSize(VstInt32 frames);
    void SetProcessPrecision(bool doublePrecision);
    void Resume();  // effMainsChanged 1
    void Suspend(); // effMainsChanged 0
    void StartProcess();
    void StopProcess();

    // Texts, each empty when the plug-in gives none.
    std::string EffectName() const;
    std::string VendorString() const;
    std::string ProductString() const;

    float GetParameter(VstInt32 index) const;
    void SetParameter(VstInt32 index, float value) const;
    std::string ParameterName(VstInt32 index) const;
    std::string ParameterDisplay(VstInt32 index) const;
    std::string ParameterLabel(VstInt32 index) const;

    VstInt32 Program() const;
    void SetProgram(VstInt32 program);
    std::string ProgramName() const;
    std::string ProgramNameIndexed(VstInt32 program) const;

    // A copy of the bank (or program) chunk; empty when the plug-in gives none.
    std::vector<std::uint8_t> GetChunk(bool program) const;
    // True when the plug-in took the chunk.
    bool SetChunk(const std::vector<std::uint8_t>& bytes, bool program);

    // The editor's rectangle; false, leaving `rect` alone, without an editor.
    bool EditorRect(ERect& rect) const;
    // `parent` is the host window: an HWND on Windows, an X11 window id elsewhere.
    bool OpenEditor(void* parent);
    void CloseEditor();
    void IdleEditor() const;

    // Which process calls the plug-in offers.
    bool CanReplace() const;
    bool CanDoubleReplace() const;
    bool CanAccumulate() const;
    // Each false, without a call, when the plug-in lacks that function.
    bool ProcessReplacing(float** inputs, float** outputs, VstInt32 frames) const;
    bool ProcessDoubleReplacing(double** inputs, double** outputs, VstInt32 frames) const;
    bool ProcessAccumulating(float** inputs, float** outputs, VstInt32 frames) const;

private:
    std::string Text(VstInt32 opcode, VstInt32 index = 0) const;

    AEffect* effect = nullptr;
    Host* host = nullptr;
    std::string error;
    bool resumed = false;
    bool processing = false;
    bool editorOpen = false;
};

} // namespace vsthost
