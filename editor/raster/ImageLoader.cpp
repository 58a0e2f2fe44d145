/*
 * Turns a module's image resources into heap images. LoadImageResource chooses PNG or JPEG from
 * the name's extension. Each path fetches the bytes with FindImageResource and passes them to the
 * matching decoder.
 */
#include "ImageDecoders.h"
#include "ImageResources.h"

#include <cctype>
#include <cstring>

namespace {

bool SameText(const char* a, const char* b)
{
    // The strings match only if both end together, so "pn" does not match "png".
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    }
    return *a == *b;
}

} // namespace

IMemorySurface* LoadPngResource(void* module, int id)
{
    const IResourceBytes bytes = FindImageResource(module, "PNG", id);
    return DecodePng(bytes.data, bytes.size);
}

IMemorySurface* LoadJpegResource(void* module, int id)
{
    const IResourceBytes bytes = FindImageResource(module, "JPG", id);
    return DecodeJpeg(bytes.data, bytes.size);
}

IMemorySurface* LoadImageResource(void* module, int id, const char* name)
{
    if (!name || !*name) return nullptr;
    // Back from the last character to the last dot, stopping at the first character.
    std::size_t at = std::strlen(name) - 1;
    while (at > 0 && name[at] != '.') --at;
    // For "knob.PNG" this gives "PNG", and for "knob" it gives "nob".
    const char* extension = name + at + 1;
    if (SameText(extension, "png")) return LoadPngResource(module, id);
    if (SameText(extension, "jpg") || SameText(extension, "jpeg")) return LoadJpegResource(module, id);
    return nullptr;
}
