#pragma once
#include <cstddef>
#include <vector>

// A request to the host that the plug-in made while it may have held its lock.
// Hosts may serve these on a thread that waits for the audio callback, which
// holds that lock for a whole block, so they are queued in order and sent only
// once the lock is free (IEffectBase::DeliverHostCalls).
struct IHostCall {
    enum Kind { BeginEdit, Automate, EndEdit, UpdateDisplay, SizeWindow };
    Kind kind = UpdateDisplay;
    int index = 0;      // the parameter, for the edit calls; the width for SizeWindow
    double value = 0.0; // the normalised value, for Automate; the height for SizeWindow
};

// The queue behind the plug-in's lock; the plug-in base owns one.
class IHostCallQueue {
public:
    IHostCallQueue() { pending.reserve(64); }

    void Add(const IHostCall& call) { pending.push_back(call); }
    bool Empty() const { return pending.empty(); }
    std::size_t Size() const { return pending.size(); }
    // Hands every queued call to `batch` (which must be empty) and leaves the
    // queue empty; the two swap their storage, so neither allocates again.
    void TakeAll(std::vector<IHostCall>& batch) { batch.swap(pending); }
    void Clear() { pending.clear(); }

private:
    std::vector<IHostCall> pending;
};
