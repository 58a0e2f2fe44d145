/*
 * Keeps a fixed table of paths for the interrupt handlers to delete. Claim reserves a free slot by
 * compare-and-swap, copies the path, then marks the slot ready. Release frees the slot. RemoveAll
 * passes only ready slots to the callback. RemoveOnInterrupt claims a slot when built and releases
 * it when destroyed; a slot of -1 means the path was not registered.
 */
#include "Interrupt.h"

#include <atomic>
#include <cstring>

namespace render {
namespace interrupt_detail {
namespace {

// A slot is free (0), being filled (1) or holding a path the handler may remove (2).
struct Slot {
    std::atomic<int> state{0};
    char path[kPathBytes];
};
Slot slots[kSlots];

} // namespace

int Claim(const char* path)
{
    // The terminating null needs room too, so a path of exactly kPathBytes characters is refused.
    if (std::strlen(path) >= kPathBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (slots[i].state.compare_exchange_strong(expected, 1)) {
            std::memcpy(slots[i].path, path, std::strlen(path) + 1);
            // This is set only after the copy, so the handler never sees a half-written path.
            slots[i].state.store(2);
            return i;
        }
    }
    return -1;
}

void Release(int slot)
{
    if (slot >= 0 && slot < kSlots) slots[slot].state.store(0);
}

void RemoveAll(void (*remove)(const char* path))
{
    for (Slot& slot : slots)
        if (slot.state.load() == 2) remove(slot.path);
}

} // namespace interrupt_detail

RemoveOnInterrupt::RemoveOnInterrupt(const std::filesystem::path& path)
    : slot_(interrupt_detail::Claim(path.string().c_str()))
{}

RemoveOnInterrupt::~RemoveOnInterrupt() { interrupt_detail::Release(slot_); }

} // namespace render
