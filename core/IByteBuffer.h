#pragma once
#include <cstdint>

// The one growable byte buffer: serialized state, host chunks and the storage of
// every growable list. Values are stored little-endian.
class IByteBuffer {
public:
    IByteBuffer() = default;
    ~IByteBuffer();
    IByteBuffer(const IByteBuffer&) = delete;
    IByteBuffer& operator=(const IByteBuffer&) = delete;

    // Sets the size; returns the storage, or null when the size is 0 or the
    // buffer could not grow (then it is left exactly as it was).
    std::uint8_t* Resize(std::int32_t newSize, bool allowShrink = false);
    void Clear() { Resize(0, true); }
    // Returns the old size, or -1 when the buffer could not take the new size.
    std::int32_t ResizeZeroFilled(std::int32_t newSize);

    std::int32_t PutInt32(std::int32_t value);
    std::int32_t PutDouble(double value);
    // Next position, or -1 when the read would leave the buffer.
    std::int32_t GetDouble(std::int32_t position, double& out) const;
    std::int32_t GetInt32(std::int32_t position, std::int32_t& out) const;

    std::uint8_t* Data() { return data; }
    const std::uint8_t* Data() const { return data; }
    std::int32_t Size() const { return size; }
    std::int32_t Capacity() const { return capacity; }

private:
    std::int32_t PutBytes(const void* bytes, std::int32_t count);

    std::uint8_t* data = nullptr;
    std::int32_t granularity = 4096;
    std::int32_t capacity = 0;
    std::int32_t size = 0;
    std::int32_t minimumCapacity = 0;
};
