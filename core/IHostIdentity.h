#pragma once
#include <cstddef>

// Host kinds recognised from the host's product string (0: not recognised).
int HostKindFromName(const char* productText);
void LowerCaseCopy(char* dest, std::size_t destSize, const char* source);
