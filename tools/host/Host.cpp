/*
 * Connects the one static VST callback to per-Host answers. A process-wide table maps each effect
 * record to its Host, and a thread-local pointer covers requests made while an entry point runs,
 * before a record exists. Callback tries the thread-local, then the table under a shared lock,
 * then falls back to a version-only answer. Answer reads settings under the Host's mutex, records
 * the request after releasing it and then calls the hook.
 */
#include "Host.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

namespace vsthost {
namespace {

// Which Host answers for which record: a table rather than a field of the record,
// because every field of AEffect belongs to the plug-in or may be used by it.
struct Routes {
    // Shared for Callback lookups, exclusive for Route, Unroute and Host destruction.
    std::shared_mutex mutex;
    std::unordered_map<const AEffect*, Host*> hosts;
};

Routes& TheRoutes()
{
    // Never destroyed: Hosts with static lifetime drop their routes at exit.
    static Routes* routes = new Routes;
    return *routes;
}

// The Host whose entry point call runs on this thread.
thread_local Host* enteringHost = nullptr;

// Relaxed: a bare counter read only through UnroutedCalls, ordering no other data.
std::atomic<int> unroutedCalls{0};

void CopyText(void* dest, const std::string& text, std::size_t capacity)
{
    auto* out = static_cast<char*>(dest);
    // Keeps room for the terminator: a 70-character string with capacity 64 copies 63 bytes and
    // writes the zero at index 63.
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Keeps the value and the pointer in parallel, so events[i] is the copy of the event at
// eventAddresses[i].
void CopyEvents(const VstEvents& list, HostCall& call)
{
    call.numEvents = list.numEvents;
    call.reserved = list.reserved;
    call.secondSlot = list.events[1];
    // The array really has numEvents entries, however many VstEvents declares.
    for (VstInt32 i = 0; i < list.numEvents; ++i) {
        const VstEvent* event = list.events[i];
        call.eventAddresses.push_back(event);
        call.events.push_back(event ? *event : VstEvent{});
    }
}

} // namespace

Host::~Host()
{
    Routes& routes = TheRoutes();
    std::unique_lock hold(routes.mutex);
    // Removes every route pointing here, so no record can reach a destroyed Host through Callback;
    // the exclusive lock waits for any answer in progress.
    std::erase_if(routes.hosts, [this](const auto& route) { return route.second == this; });
}

VstIntPtr Host::Callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Checked before the table: during an entry point call the record named may be null or not yet
    // routed, and the creating Host answers anyway; such calls still count as unrouted.
    if (Host* host = enteringHost) {
        unroutedCalls.fetch_add(1, std::memory_order_relaxed);
        return host->Answer(effect, opcode, index, value, ptr, opt);
    }
    Routes& routes = TheRoutes();
    {
        // Held while answering, so the Host cannot go away in the middle of it.
        std::shared_lock hold(routes.mutex);
        const auto found = routes.hosts.find(effect);
        if (found != routes.hosts.end()) return found->second->Answer(effect, opcode, index, value, ptr, opt);
    }
    unroutedCalls.fetch_add(1, std::memory_order_relaxed);
    return opcode == audioMasterVersion ? kHostVstVersion : 0;
}

int Host::UnroutedCalls()
{
    return unroutedCalls.load(std::memory_order_relaxed);
}

AEffect* Host::CallEntry(EntryProc entry)
{
    // Saves and restores the previous value, so nested entry calls on one thread each reach their
    // own Host and the outer one is back afterwards.
    Host* const outer = std::exchange(enteringHost, this);
    AEffect* effect = entry(&Callback);
    enteringHost = outer;
    return effect;
}

void Host::Route(AEffect* effect)
{
    Routes& routes = TheRoutes();
    std::unique_lock hold(routes.mutex);
    // Overwrites any earlier route for the address, so a reused record address follows the latest
    // Host.
    routes.hosts[effect] = this;
}

void Host::Unroute(AEffect* effect)
{
    Routes& routes = TheRoutes();
    std::unique_lock hold(routes.mutex);
    const auto found = routes.hosts.find(effect);
    // Erased only if it still points here, so this Host cannot drop a route another Host has since
    // taken for a reused address.
    if (found != routes.hosts.end() && found->second == this) routes.hosts.erase(found);
}

void Host::SetProductString(const std::string& text)
{
    std::lock_guard hold(mutex);
    productString = text;
}

void Host::SetVendorString(const std::string& text)
{
    std::lock_guard hold(mutex);
    vendorString = text;
}

void Host::SetVendorVersion(VstIntPtr version)
{
    std::lock_guard hold(mutex);
    vendorVersion = version;
}

void Host::SetAudioSettings(double rate, VstInt32 frames)
{
    std::lock_guard hold(mutex);
    sampleRate = rate;
    blockSize = frames;
    // Keeps the time info's rate in step with what audioMasterGetSampleRate reports.
    time.sampleRate = rate;
}

void Host::SetTransport(double tempo, VstInt32 numerator, VstInt32 denominator)
{
    std::lock_guard hold(mutex);
    answersTime = true;
    time.sampleRate = sampleRate;
    time.tempo = tempo;
    time.timeSigNumerator = numerator;
    time.timeSigDenominator = denominator;
    // ORs the flags in, so flags set earlier by SetTimeInfo stay.
    time.flags |= kVstTempoValid | kVstTimeSigValid;
}

void Host::SetPosition(double samplePosition)
{
    std::lock_guard hold(mutex);
    time.samplePos = samplePosition;
}

void Host::AdvancePosition(VstInt32 frames)
{
    std::lock_guard hold(mutex);
    time.samplePos += frames;
}

void Host::SetTimeInfo(const VstTimeInfo& info)
{
    std::lock_guard hold(mutex);
    answersTime = true;
    time = info;
}

void Host::ClearTimeInfo()
{
    std::lock_guard hold(mutex);
    answersTime = false;
    time = VstTimeInfo{};
    time.sampleRate = sampleRate;
}

void Host::SetCapabilities(std::vector<std::string> texts)
{
    std::lock_guard hold(mutex);
    capabilities = std::move(texts);
}

void Host::SetProcessEventsAnswer(VstIntPtr answer)
{
    std::lock_guard hold(mutex);
    processEventsAnswer = answer;
}

VstIntPtr Host::Answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    VstIntPtr answer = 0;
    {
        std::lock_guard hold(mutex);
        switch (opcode) {
        case audioMasterVersion:
            answer = kHostVstVersion;
            break;
        case audioMasterGetProductString:
            if (ptr) {
                CopyText(ptr, productString, kVstMaxProductStrLen);
                answer = 1;
            }
            break;
        case audioMasterGetVendorString:
            if (ptr) {
                CopyText(ptr, vendorString, kVstMaxVendorStrLen);
                answer = 1;
            }
            break;
        case audioMasterGetVendorVersion:
            answer = vendorVersion;
            break;
        case audioMasterGetSampleRate:
            // Truncated: a rate of 44100.5 is answered as 44100.
            answer = static_cast<VstIntPtr>(sampleRate);
            break;
        case audioMasterGetBlockSize:
            answer = blockSize;
            break;
        case audioMasterGetTime:
            if (answersTime) {
                // A copy per thread: the plug-in reads it after the call while another
                // thread may move the position. Valid until this thread asks again.
                static thread_local VstTimeInfo answered;
                answered = time;
                answer = reinterpret_cast<VstIntPtr>(&answered);
            }
            break;
        case audioMasterProcessEvents:
            answer = processEventsAnswer;
            break;
        case audioMasterCanDo:
            // Exact, case-sensitive match against each set text; 0 when ptr is null or nothing
            // matches.
            if (ptr)
                for (const std::string& text : capabilities)
                    if (text == static_cast<const char*>(ptr)) answer = 1;
            break;
        default:
            break;
        }
    }
    // Outside the settings lock, since HostTraffic has its own mutex; when disabled no HostCall is
    // built, so nothing allocates here.
    if (traffic.Enabled()) {
        HostCall call;
        call.effect = effect;
        call.opcode = opcode;
        call.index = index;
        call.value = value;
        call.hasPtr = ptr != nullptr;
        call.opt = opt;
        if (opcode == audioMasterProcessEvents && ptr) CopyEvents(*static_cast<const VstEvents*>(ptr), call);
        traffic.Add(std::move(call));
    }
    if (requestHook) requestHook(effect, opcode, index);
    return answer;
}

} // namespace vsthost
