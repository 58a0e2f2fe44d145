#include "ImageResources.h"

#include <windows.h>

IResourceBytes FindImageResource(void* module, const char* type, int id)
{
    // Ids beyond 16 bits are not integer resource names; MAKEINTRESOURCE would
    // turn them into a pointer.
    if (!type || id < 1 || id > 0xFFFF) return {};
    auto* handle = static_cast<HMODULE>(module);
    HRSRC found = FindResourceA(handle, MAKEINTRESOURCEA(id), type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(handle, found);
    if (!loaded) return {};
    const void* data = LockResource(loaded);
    const DWORD size = SizeofResource(handle, found);
    if (!data || size == 0) return {};
    return {static_cast<const unsigned char*>(data), size};
}
