#pragma once
#include "IMemorySurface.h"

#include <cstddef>

// Image resources of a module: the bytes of resource (type, id), type "PNG" or
// "JPG". On Windows they are the module's resources (the resource script of
// the library); elsewhere they are tables of bytes built into the binary from
// the same image files, and the module argument is not used.
struct IResourceBytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};
IResourceBytes FindImageResource(void* module, const char* type, int id);

// Decodes resource id of module, choosing the decoder by the extension of name:
// the text after its last dot, compared without regard to case: "png" reads a
// PNG resource, "jpg" or "jpeg" a JPG resource; any other name gives null.
// A name without a dot is read from its second character on. Null as well when
// the resource is missing or cannot be decoded.
IMemorySurface* LoadImageResource(void* module, int id, const char* name);
IMemorySurface* LoadPngResource(void* module, int id);
IMemorySurface* LoadJpegResource(void* module, int id);

// Tables built into the binary (not on Windows). The generated table source
// links its table in from a static initialiser, before main runs.
struct IEmbeddedImage {
    const char* type;
    int id;
    const unsigned char* data;
    std::size_t size;
};
struct IEmbeddedImageTable {
    const IEmbeddedImage* images;
    int count;
    IEmbeddedImageTable* next;
};
bool RegisterEmbeddedImages(IEmbeddedImageTable* table);
