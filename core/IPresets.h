#pragma once
#include "IByteBuffer.h"

#include <cstdint>

// The state chunk the host keeps in its projects: the magic "tffp", the format
// version, then one little-endian double per parameter in index order.
constexpr std::int32_t StateVersionMagic = 0x70666674;
constexpr std::int32_t StateVersion = 0x00010000;

// True when a whole parameter value starts at start: a state without one is
// no saved state at all.
bool HoldsWholeValue(const IByteBuffer& buffer, std::int32_t start);

// Empties the buffer and writes the header.
void StampStateHeader(IByteBuffer& buffer);
// Returns the version (0 for a headerless block, read from offset 0) and sets
// where the parameter block starts (-1 when the header is cut short).
std::int32_t ReadStateHeader(const IByteBuffer& buffer, std::int32_t& startPosition);
