#pragma once
// The record of what plug-ins asked their host.
#include "Vst2Abi.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace vsthost {

// One request from a plug-in, as it arrived.
struct HostCall {
    AEffect* effect = nullptr;
    VstInt32 opcode = 0;
    VstInt32 index = 0;
    VstIntPtr value = 0;
    bool hasPtr = false;
    float opt = 0.0f;
    // audioMasterProcessEvents: the list as sent, copied because the plug-in's
    // storage is gone after the call. A null entry is kept as an all-zero event.
    VstInt32 numEvents = 0;
    VstIntPtr reserved = -1;
    const VstEvent* secondSlot = nullptr;
    std::vector<VstEvent> events;
    std::vector<const VstEvent*> eventAddresses;
};

// The requests of every instance routed to one host, in order of arrival. Plug-in
// threads add while others read; entries never move, so a reference from At stays
// valid until Clear.
class HostTraffic {
public:
    void Add(HostCall call);
    void Clear();
    std::size_t Count() const;
    // The call at `position`, or an empty call when there is none.
    const HostCall& At(std::size_t position) const;
    std::vector<HostCall> Snapshot() const;
    std::vector<VstInt32> Opcodes() const;

    // Off: requests are still answered but not kept, for long renders and timings
    // where the record would only grow and allocate.
    void SetEnabled(bool on) { enabled.store(on, std::memory_order_relaxed); }
    bool Enabled() const { return enabled.load(std::memory_order_relaxed); }

private:
    mutable std::mutex mutex;
    std::deque<HostCall> calls;
    std::atomic<bool> enabled{true};
};

} // namespace vsthost
