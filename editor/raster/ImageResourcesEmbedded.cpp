#include "ImageResources.h"

#include <strings.h>

namespace {
// Constant-initialised, so tables registered by static initialisers in any
// order find it ready. Registration happens before main, lookups after.
constinit IEmbeddedImageTable* tables = nullptr;
} // namespace

bool RegisterEmbeddedImages(IEmbeddedImageTable* table)
{
    if (!table) return false;
    table->next = tables;
    tables = table;
    return true;
}

IResourceBytes FindImageResource(void*, const char* type, int id)
{
    if (!type) return {};
    for (const IEmbeddedImageTable* t = tables; t; t = t->next) {
        for (int i = 0; i < t->count; ++i) {
            const IEmbeddedImage& image = t->images[i];
            // Resource types compare without regard to case, as on Windows.
            if (image.id == id && strcasecmp(image.type, type) == 0) return {image.data, image.size};
        }
    }
    return {};
}
