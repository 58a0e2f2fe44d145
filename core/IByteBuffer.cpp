/*
 * Implements the byte buffer over malloc'd storage, with Resize as the one place capacity changes.
 * The Put functions append little-endian bytes through it. The Get functions read at a position
 * the caller holds and return the next one, so reads chain without shared state.
 */
#include "IByteBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
void StoreLE(std::uint8_t* p, std::uint64_t v, int bytes)
{
    // Byte by byte from the low end, so the stored layout is little-endian whatever the
    // processor's byte order.
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t LoadLE(const std::uint8_t* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}
} // namespace

IByteBuffer::~IByteBuffer() { std::free(data); }

std::uint8_t* IByteBuffer::Resize(std::int32_t newSize, bool allowShrink)
{
    if (newSize < 0) return nullptr; // a negative length from outside: refuse, change nothing
    const bool grow = newSize > capacity;
    // Shrinking needs the size to fall below half the capacity and more than four granules under
    // it, so a buffer hovering around one size does not reallocate back and forth.
    const bool shrink = allowShrink && newSize < size && newSize < capacity / 2 &&
                        newSize < capacity - 4 * granularity;
    if (grow || shrink) {
        // 64-bit arithmetic so that an absurd size fails instead of wrapping.
        std::int64_t extra = std::max<std::int64_t>(newSize / 2, granularity);
        std::int64_t newCapacity;
        if (granularity < 4096) {
            newCapacity = newSize + extra;
        } else {
            extra = std::clamp<std::int64_t>(extra & ~std::int64_t{4095}, 4096, 4194304);
            // With granularity 4096 and newSize 10000, extra is 5000, rounded down to 4096. Then
            // 10000 + 4096 + 96 = 14192 rounds down to 12288, and subtracting 96 gives a capacity
            // of 12192.
            newCapacity = ((newSize + extra + 96) & ~std::int64_t{4095}) - 96;
        }
        newCapacity = std::max<std::int64_t>(newCapacity, minimumCapacity);
        if (newCapacity > INT32_MAX) return nullptr;
        if (newCapacity != capacity) {
            const std::int32_t keep = std::min(size, newSize);
            auto* fresh = static_cast<std::uint8_t*>(std::realloc(data, static_cast<std::size_t>(newCapacity)));
            // realloc leaves the old block in place when it fails, so a fresh block is tried and
            // the kept bytes copied across. If that fails too, data, size and capacity stay as
            // they were.
            if (!fresh && newCapacity > 0) {
                fresh = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(newCapacity)));
                if (!fresh) return nullptr;
                if (keep > 0) std::memcpy(fresh, data, static_cast<std::size_t>(keep));
                std::free(data);
            }
            data = fresh;
            capacity = static_cast<std::int32_t>(newCapacity);
        }
    }
    size = newSize;
    return newSize == 0 ? nullptr : data;
}

std::int32_t IByteBuffer::ResizeZeroFilled(std::int32_t newSize)
{
    const std::int32_t oldSize = size;
    if (newSize < 0) return -1;
    if (newSize > 0 && !Resize(newSize, true)) return -1;
    // Resize returns null for size 0 even on success, so this case is not treated as a failure.
    if (newSize == 0) Resize(0, true);
    if (newSize > oldSize) std::memset(data + oldSize, 0, static_cast<std::size_t>(newSize - oldSize));
    return oldSize;
}

std::int32_t IByteBuffer::PutBytes(const void* bytes, std::int32_t count)
{
    const std::int32_t oldSize = size;
    // Checked before adding, so the new size cannot overflow int32.
    if (oldSize > INT32_MAX - count) return size;
    if (!Resize(oldSize + count)) return size;
    std::memcpy(data + oldSize, bytes, static_cast<std::size_t>(count));
    return size;
}

std::int32_t IByteBuffer::PutInt32(std::int32_t value)
{
    std::uint8_t bytes[4];
    StoreLE(bytes, static_cast<std::uint32_t>(value), 4);
    return PutBytes(bytes, 4);
}

std::int32_t IByteBuffer::PutDouble(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    std::uint8_t bytes[8];
    StoreLE(bytes, bits, 8);
    return PutBytes(bytes, 8);
}

std::int32_t IByteBuffer::GetDouble(std::int32_t position, double& out) const
{
    if (position < 0 || position > size - 8) return -1;
    const std::uint64_t bits = LoadLE(data + position, 8);
    std::memcpy(&out, &bits, 8);
    return position + 8;
}

std::int32_t IByteBuffer::GetInt32(std::int32_t position, std::int32_t& out) const
{
    if (position < 0 || position > size - 4) return -1;
    // Going through uint32 lets a negative value written by PutInt32 read back with its sign.
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(LoadLE(data + position, 4)));
    return position + 4;
}

