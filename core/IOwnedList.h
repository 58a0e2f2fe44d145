#pragma once
#include "IByteBuffer.h"

#include <cstdint>
#include <cstring>

// A list of owned objects, grown by the byte buffer's rule and destroyed from the
// last entry to the first.
template <typename T>
class IOwnedList {
public:
    IOwnedList() = default;
    ~IOwnedList() { DeleteAll(); }
    IOwnedList(const IOwnedList&) = delete;
    IOwnedList& operator=(const IOwnedList&) = delete;

    // Takes ownership; returns false (and deletes the object) when the list cannot grow.
    bool Add(T* item)
    {
        const std::int32_t old = storage.Size();
        if (!storage.Resize(old + static_cast<std::int32_t>(sizeof(T*)))) {
            delete item;
            return false;
        }
        std::memcpy(storage.Data() + old, &item, sizeof(T*));
        return true;
    }
    int Count() const { return storage.Size() / static_cast<std::int32_t>(sizeof(T*)); }
    T* Get(int index) const
    {
        if (index < 0 || index >= Count()) return nullptr;
        T* item;
        std::memcpy(&item, storage.Data() + index * sizeof(T*), sizeof(T*));
        return item;
    }
    void DeleteAll()
    {
        for (int i = Count() - 1; i >= 0; --i) delete Get(i);
        storage.Clear();
    }

private:
    IByteBuffer storage;
};
