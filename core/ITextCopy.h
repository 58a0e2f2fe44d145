#pragma once
#include <cstddef>
#include <cstring>

// Bounded copy into a fixed text field: never writes past `capacity` bytes and
// always terminates, whatever length arrives. A null source gives "".
inline void CopyText(char* dest, std::size_t capacity, const char* source)
{
    if (!dest || capacity == 0) return;
    if (!source) { dest[0] = '\0'; return; }
    std::size_t n = 0;
    while (n + 1 < capacity && source[n] != '\0') ++n;
    std::memmove(dest, source, n);
    dest[n] = '\0';
}

template <std::size_t N>
inline void CopyText(char (&dest)[N], const char* source) { CopyText(dest, N, source); }
