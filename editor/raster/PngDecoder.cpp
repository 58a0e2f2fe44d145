/*
 * Decodes a PNG held in memory into a new IMemorySurface with libpng, or returns null.
 * ReadFromMemory feeds the library from a MemoryReader. OnError and every png_error in DecodePng
 * long-jump back to the setjmp point, which frees what has been allocated. The read transforms
 * turn every colour type into 8-bit alpha, red, green, blue, and libpng writes rows straight into
 * the surface. A final pass then reorders each pixel's bytes.
 */
#include "ImageDecoders.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Cursor over the caller's bytes; position never passes size.
struct MemoryReader {
    const png_byte* data;
    std::size_t size;
    std::size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Written as a subtraction so the test cannot overflow; a short file ends the decode through
    // png_error instead of reading past the data.
    if (count > reader->size - reader->position) png_error(png, "image data ends early");
    std::memcpy(out, reader->data + reader->position, count);
    reader->position += count;
}

// Errors go back to the set-up point in DecodePng; nothing is printed.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

} // namespace

IMemorySurface* DecodePng(const void* bytes, std::size_t size)
{
    // A PNG signature is eight bytes, so anything shorter is rejected before png_sig_cmp reads it.
    if (!bytes || size <= 7 || png_sig_cmp(static_cast<png_const_bytep>(bytes), 0, 8) != 0) return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    MemoryReader reader{static_cast<const png_byte*>(bytes), size, 0};
    // Changed after setjmp and read after a long jump: volatile, and nothing with
    // a destructor lives in this frame.
    IMemorySurface* volatile image = nullptr;
    png_bytep* volatile rows = nullptr;
    // png_jmpbuf is the jump target for OnError and for every png_error below.
    if (setjmp(png_jmpbuf(png))) {
        delete image;
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    // Larger headers make png_read_info fail, so the surface below is at most kMaxImageSide on a
    // side.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0, compression = 0, filter = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, &compression, &filter);

    // Example: a palette image becomes red, green, blue, and the filler then puts 0xFF in front of
    // each pixel. Grey with alpha becomes red, green, blue with its alpha swapped to the front.
    // Either way each pixel ends as four bytes.
    if (bitDepth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    const bool transparencyChunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparencyChunk) png_set_tRNS_to_alpha(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    if ((colorType & PNG_COLOR_MASK_ALPHA) != 0 || transparencyChunk) png_set_swap_alpha(png);
    else png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Guards the four-bytes-per-pixel layout that the row pointers and the reorder below rely on.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) png_error(png, "unexpected row layout");

    const int w = static_cast<int>(width), h = static_cast<int>(height);
    image = new (std::nothrow) IMemorySurface(w, h);
    if (!image || image->Width() != w || image->Height() != h) png_error(png, "no memory for the image");
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!rows) png_error(png, "no memory for the rows");
    // Row pointers step RowSpan pixels through the surface, so png_read_image writes there
    // directly, handling interlaced passes itself.
    for (int i = 0; i < h; ++i)
        rows[i] = reinterpret_cast<png_bytep>(image->Pixels() + static_cast<std::ptrdiff_t>(i) * image->RowSpan());
    png_read_image(png, rows);

    // The read struct is freed before the byte reorder, which needs only the surface.
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    // Decoded bytes are alpha, red, green, blue; pixels want blue, green, red, alpha.
    auto* p = reinterpret_cast<unsigned char*>(image->Pixels());
    for (std::size_t i = 0, n = static_cast<std::size_t>(w) * h; i < n; ++i, p += 4) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
    return image;
}
