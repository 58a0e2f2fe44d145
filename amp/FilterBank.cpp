#include "FilterBank.h"

#include <cmath>
#include <cstring>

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

bool FilterBank::MemoriesFinite() const
{
    // A sum is non-finite as soon as one term is (or the terms overflow, which
    // also calls for a clear).
    double sum = 0.0;
    for (int k = 0; k < BiquadSlots; ++k) sum += (x1[k] + x2[k]) + (y1[k] + y2[k]);
    for (int k = 0; k < OnePoleSlots; ++k) sum += group1.memory[k] + group2.memory[k];
    return std::isfinite(sum);
}
