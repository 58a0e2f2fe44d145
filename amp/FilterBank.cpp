/*
 * Resets and checks the filter bank's state. Clear zeroes the whole record, coefficients included.
 * ClearMemories keeps each slot's design, so the filters resume from silence with the same
 * response. MemoriesWithin lets a caller detect runaway or non-finite state.
 */
#include "FilterBank.h"

#include <cmath>
#include <cstring>

// The record holds nothing but doubles, so all-zero bytes read as 0.0 everywhere.
void FilterBank::Clear() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

void FilterBank::ClearMemories()
{
    std::memset(x1, 0, sizeof x1);
    std::memset(x2, 0, sizeof x2);
    std::memset(y1, 0, sizeof y1);
    std::memset(y2, 0, sizeof y2);
    std::memset(group1.memory, 0, sizeof group1.memory);
    std::memset(group2.memory, 0, sizeof group2.memory);
}

bool FilterBank::MemoriesWithin(double limit) const
{
    // Written so that a NaN fails the test as well.
    bool within = true;
    auto check = [&](double v) { within = within && std::fabs(v) <= limit; };
    for (int k = 0; k < BiquadSlots; ++k) {
        check(x1[k]);
        check(x2[k]);
        check(y1[k]);
        check(y2[k]);
    }
    for (int k = 0; k < OnePoleSlots; ++k) {
        check(group1.memory[k]);
        check(group2.memory[k]);
    }
    return within;
}
