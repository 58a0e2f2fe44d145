#pragma once

class IPixelSurface;

// The process-wide cache of decoded images, shared by every editor of every
// instance in the process. Keys are resource ids; images kept by KeepImage have
// key -1. Images live until the library is unloaded. Guarded by its own lock,
// separate from any plug-in's lock.
namespace IBitmapCache {
// The image of the first entry with this key, or null.
IPixelSurface* Find(int key);
// Appends an entry; the cache owns the image from then on. False (the image
// stays the caller's) for no image or when the list cannot grow.
bool Insert(int key, IPixelSurface* image);
// Removes the first entry holding this image and deletes the image; an image
// the cache does not hold is left alone.
void Drop(IPixelSurface* image);
int Count();
// Deletes every image; runs at library unload.
void Clear();
} // namespace IBitmapCache
