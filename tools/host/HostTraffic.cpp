/*
 * Keeps the calls in a deque under one mutex that every method takes. Add appends, and At returns
 * a reference into the deque, or a static empty call for a position past the end.
 */
#include "HostTraffic.h"

#include <utility>

namespace vsthost {

void HostTraffic::Add(HostCall call)
{
    std::lock_guard hold(mutex);
    calls.push_back(std::move(call));
}

void HostTraffic::Clear()
{
    std::lock_guard hold(mutex);
    calls.clear();
}

std::size_t HostTraffic::Count() const
{
    std::lock_guard hold(mutex);
    return calls.size();
}

const HostCall& HostTraffic::At(std::size_t position) const
{
    static const HostCall none;
    std::lock_guard hold(mutex);
    return position < calls.size() ? calls[position] : none;
}

std::vector<HostCall> HostTraffic::Snapshot() const
{
    std::lock_guard hold(mutex);
    // Copied under the lock, so the caller can read it while plug-ins keep adding.
    return {calls.begin(), calls.end()};
}

std::vector<VstInt32> HostTraffic::Opcodes() const
{
    std::lock_guard hold(mutex);
    std::vector<VstInt32> codes;
    codes.reserve(calls.size());
    for (const HostCall& call : calls) codes.push_back(call.opcode);
    return codes;
}

} // namespace vsthost
