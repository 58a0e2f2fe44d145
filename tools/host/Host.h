#pragma once
// The host side of the VST 2 callback: what a plug-in is told when it asks, and
// the record of what it asked.
#include "EntryPoint.h"
#include "HostTraffic.h"
#include "Vst2Abi.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vsthost {

// Every VST 2 host answers this to audioMasterVersion.
inline constexpr VstIntPtr kHostVstVersion = 2400;

// Answers the requests of the instances routed to it and records them. One Host
// may serve several instances on several threads: the setters, the answers and the
// record are safe to use concurrently. A Host must outlive the instances routed to
// it; it drops its routes when it goes.
class Host {
public:
    Host() = default;
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The callback handed to plug-ins. It finds the Host routed to the calling
    // record; requests that reach none are answered as a bare host would
    // (audioMasterVersion only).
    static VstIntPtr Callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt);
    // Requests, process-wide, that named no routed record: those made while an entry
    // point ran (answered by the Host creating the instance, since the plug-in has
    // no record to name yet) and those from records no Host holds.
    static int UnroutedCalls();

    // Calls the entry point with Callback. Requests on this thread during the call
    // reach this Host, whatever record they name. Route the returned record to keep
    // it so.
    AEffect* CallEntry(EntryProc entry);
    // Requests naming `effect` reach this Host until Unroute or the end of the Host.
    // Unroute before effClose: the plug-in frees the record, and the next instance
    // may get the same address.
    void Route(AEffect* effect);
    void Unroute(AEffect* effect);

    // audioMasterGetProductString and audioMasterGetVendorString (cut to the 64
    // bytes hosts guarantee), audioMasterGetVendorVersion.
    void SetProductString(const std::string& text);
    void SetVendorString(const std::string& text);
    void SetVendorVersion(VstIntPtr version);
    // audioMasterGetSampleRate, audioMasterGetBlockSize and the time info's sample rate.
    void SetAudioSettings(double sampleRate, VstInt32 blockSize);

    // audioMasterGetTime is answered with null until one of these: a transport with
    // tempo and time signature marked valid, at the position set and advanced below;
    // or a time info taken exactly as given.
    void SetTransport(double tempo, VstInt32 numerator, VstInt32 denominator);
    void SetPosition(double samplePosition);
    void AdvancePosition(VstInt32 frames);
    void SetTimeInfo(const VstTimeInfo& info);
    void ClearTimeInfo();

    // The answer to audioMasterProcessEvents: 1, "taken", unless set otherwise.
    void SetProcessEventsAnswer(VstIntPtr answer);
    // audioMasterCanDo answers 1 for these texts (none unless set), 0 for others.
    void SetCapabilities(std::vector<std::string> texts);

    // Runs after each request is recorded, on the plug-in's thread and without
    // the Host's own lock: a test host that does what real hosts do inside a
    // request (process audio on another thread, call the plug-in back). Set it
    // before the instances start and leave it while they run.
    using RequestHook = std::function<void(AEffect* effect, VstInt32 opcode, VstInt32 index)>;
    void SetRequestHook(RequestHook hook) { requestHook = std::move(hook); }

    HostTraffic& Traffic() { return traffic; }
    const HostTraffic& Traffic() const { return traffic; }

private:
    VstIntPtr Answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    mutable std::mutex mutex; // the settings below
    std::string productString;
    std::string vendorString;
    VstIntPtr vendorVersion = 0;
    double sampleRate = 44100.0;
    VstInt32 blockSize = 512;
    bool answersTime = false;
    VstTimeInfo time{};
    VstIntPtr processEventsAnswer = 1;
    std::vector<std::string> capabilities;

    HostTraffic traffic;
    RequestHook requestHook;
};

} // namespace vsthost
