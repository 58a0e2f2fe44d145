#pragma once
#include <cstddef>

// Hosts recognised from their product string; the numbers are what hostKind holds.
enum IHostKind : int {
    HostUnknown = 0,
    HostReaper = 1,
    HostCubase = 3,
    HostNuendo = 4,
    HostCakewalk = 5,
    HostFruity = 7,
    HostSamplitude = 8,
    HostLive = 9,
    HostMelodyne = 12,
    HostVstManLib = 13,
    HostAulab = 14,
    HostForte = 15,
    HostChainer = 16,
    HostAudition = 17,
    HostOrion = 18,
    HostSawStudio = 20,
    HostLogic = 21,
    HostDigital = 22,
};

// The host kind whose text appears first in the product string, or HostUnknown.
int HostKindFromName(const char* productText);
void LowerCaseCopy(char* dest, std::size_t destSize, const char* source);
