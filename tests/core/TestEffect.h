#pragma once
// Test stand-ins for the host adapter and the editor: a concrete IEffectBase that
// records what the base calls, and an IEffectEditor that records what it is told.

#include "IEffectBase.h"
#include "IEffectEditor.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Starts a thread that takes the lock once. KeptOut() tells whether that thread
// is still waiting after a short pause, i.e. whether someone else holds the lock.
// A lock that is not held lets the thread in at once, so a "held" answer never
// depends on timing; only a missing hold could go unnoticed on a slow machine.
class LockProbe {
public:
    explicit LockProbe(IEffectLock& l) : lock(l), thread([this] {
        lock.Enter();
        entered = true;
        lock.Leave();
    }) {}
    ~LockProbe() { if (thread.joinable()) thread.join(); }
    LockProbe(const LockProbe&) = delete;
    LockProbe& operator=(const LockProbe&) = delete;

    bool KeptOut()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return !entered.load();
    }
    // Waits until the probe thread got the lock (it must be free by then).
    void Finish() { if (thread.joinable()) thread.join(); }
    bool Entered() const { return entered.load(); }

private:
    IEffectLock& lock;
    std::atomic<bool> entered{false};
    std::thread thread;
};

class FakeEditor : public IEffectEditor {
public:
    struct Applied {
        int index;
        double value;
        bool isNormalized;
        int surfacesBefore; // CreateSurface calls made before this one
    };

    explicit FakeEditor(int* deletions = nullptr) : deleted(deletions) {}
    ~FakeEditor() override
    {
        if (deleted) ++*deleted;
        // A window layer ends a gesture when it goes, whenever that is.
        if (gestureOpenOn) gestureOpenOn->ReportEndEdit(gestureParameter);
    }

    void ApplyParameterFromPlugin(int index, double value, bool isNormalized) override
    {
        applied.push_back({index, value, isNormalized, surfaces});
    }
    void CreateSurface() override { ++surfaces; }
    int EditorWidth() const override { return 432; }
    int EditorHeight() const override { return 357; }
    void* OpenEditorWindow(void*) override { return nullptr; }
    void CloseEditorWindow() override
    {
        if (gestureOpenOn) gestureOpenOn->ReportEndEdit(gestureParameter);
        gestureOpenOn = nullptr;
    }

    std::vector<Applied> applied;
    // Set to have a gesture of `gestureParameter` open, ended on close or deletion.
    IEffectBase* gestureOpenOn = nullptr;
    int gestureParameter = 0;
    int surfaces = 0;

private:
    int* deleted;
};

struct TestEffectSetup {
    int parameters = 0;
    const char* channels = "1-1 2-2";
    int presets = 0;
    const char* effectName = "Test Effect";
    const char* productName = "Test Product";
    const char* makerName = "Test Maker";
    int version = 0x00010300;
    int uniqueId = 0x54657374; // 'Test'
    int makerId = 0x4D616B72;  // 'Makr'
    int latency = 0;
    bool doesChunks = true;
};

class TestEffect : public IEffectBase {
public:
    explicit TestEffect(const TestEffectSetup& s = {})
        : IEffectBase(s.parameters, s.channels, s.presets, s.effectName, s.productName, s.makerName, s.version,
                      s.uniqueId, s.makerId, s.latency, false, s.doesChunks, false)
    {}

    struct ProcessCall {
        bool inputsNull;
        bool outputsNull;
        int frames;
    };
    struct Automation {
        int index;
        double normalized;
        double valueAtCall; // the parameter's real value when the host was told
    };

    // Ordered log of the calls into the host side and the plug-in hooks.
    std::vector<std::string> events;
    std::vector<int> changed;
    std::vector<Automation> automations;
    std::vector<ProcessCall> processCalls;
    std::vector<IMidiMessage> midiSent;

    // When set, replaces the copy-through processing.
    std::function<void(double**, double**, int)> process;

    // When set, ParameterChanged checks whether the lock is held during the call.
    bool probeLockInParameterChanged = false;
    std::vector<bool> lockHeldInParameterChanged;
    std::vector<bool> lockHeldInHostCall;
    // Runs inside begin, automate and end: a host calling back into the plug-in.
    std::function<void()> onHostCall;

    void ParameterChanged(int index) override
    {
        IEffectBase::ParameterChanged(index);
        changed.push_back(index);
        events.push_back("changed " + std::to_string(index));
        if (probeLockInParameterChanged) {
            // The probe thread waits for the lock; it is joined after the caller let go.
            auto probe = std::make_unique<LockProbe>(Lock());
            lockHeldInParameterChanged.push_back(probe->KeptOut());
            pendingProbes.push_back(std::move(probe));
        }
    }

    void ProcessAudio(double** inputs, double** outputs, int frames) override
    {
        processCalls.push_back({inputs == nullptr, outputs == nullptr, frames});
        if (process) process(inputs, outputs, frames);
        else IEffectBase::ProcessAudio(inputs, outputs, frames);
    }

    void HostAutomate(int index, double normalized) override
    {
        const IParameter* p = Parameter(index);
        automations.push_back({index, normalized, p ? p->value : 0.0});
        events.push_back("automate " + std::to_string(index));
        lockHeldInHostCall.push_back(Lock().HeldByCurrentThread());
        if (onHostCall) onHostCall();
    }
    std::intptr_t HostBeginEdit(int index) override
    {
        events.push_back("begin " + std::to_string(index));
        if (onHostCall) onHostCall();
        return 0;
    }
    std::intptr_t HostEndEdit(int index) override
    {
        events.push_back("end " + std::to_string(index));
        if (onHostCall) onHostCall();
        return 0;
    }
    void HostUpdateDisplay() override { events.push_back("update display"); }
    int HostSamplePos() override { return 0; }
    double HostTempo() override { return 120.0; }
    void HostTimeSignature(int& numerator, int& denominator) override
    {
        numerator = 4;
        denominator = 4;
    }
    void RefreshEditorRect() override {}
    void PrepareForHost() override {}
    bool SendMidiToHost(const IMidiMessage& message) override
    {
        midiSent.push_back(message);
        return true;
    }
    bool SendMidiListToHost(const IMidiMessage* messages, int count) override
    {
        for (int i = 0; i < count; ++i) midiSent.push_back(messages[i]);
        return true;
    }

    // Joins the probe threads started in ParameterChanged (the lock must be free).
    void FinishProbes() { pendingProbes.clear(); }

    // Scratch contents of a channel, as doubles.
    static std::vector<double> ScratchOf(const IByteBuffer& scratch)
    {
        std::vector<double> v(static_cast<std::size_t>(scratch.Size()) / sizeof(double));
        for (std::size_t k = 0; k < v.size(); ++k) scratch.GetDouble(static_cast<std::int32_t>(k * 8), v[k]);
        return v;
    }

private:
    std::vector<std::unique_ptr<LockProbe>> pendingProbes;
};
