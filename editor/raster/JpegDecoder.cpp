/*
 * Decodes a JPEG held in memory into a new IMemorySurface with libjpeg, or returns null. Library
 * errors, an oversized header and failed allocations all long-jump back to the setjmp point in
 * DecodeJpeg. That branch destroys the decoder and frees whatever surface and row buffer exist so
 * far. Each decoded row lands in one reused buffer and is then converted to opaque 0xAARRGGBB
 * pixels.
 */
#include "ImageDecoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <jpeglib.h>

namespace {

// jpeg_std_error is given the first member, so the err pointer the library hands to OnError also
// points to the whole trap and its jump buffer.
struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// The library's default would end the process; return to DecodeJpeg instead.
[[noreturn]] void OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1); }
// Drops warnings and trace messages instead of printing them.
void OnMessage(j_common_ptr) {}

} // namespace

IMemorySurface* DecodeJpeg(const void* bytes, std::size_t size)
{
    if (!bytes || size == 0) return nullptr;
    jpeg_decompress_struct decoder;
    ErrorTrap trap;
    decoder.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = OnError;
    trap.manager.output_message = OnMessage;
    // Volatile because they change after setjmp and are read in the error branch.
    IMemorySurface* volatile image = nullptr;
    JSAMPLE* volatile line = nullptr;
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&decoder);
        delete image;
        std::free(line);
        return nullptr;
    }
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, static_cast<const unsigned char*>(bytes), static_cast<unsigned long>(size));
    jpeg_read_header(&decoder, TRUE);
    // Checked from the header alone, before any decompression starts.
    if (decoder.image_width > static_cast<JDIMENSION>(kMaxImageSide) ||
        decoder.image_height > static_cast<JDIMENSION>(kMaxImageSide))
        std::longjmp(trap.jump, 1);
    jpeg_start_decompress(&decoder);

    const int w = static_cast<int>(decoder.output_width), h = static_cast<int>(decoder.output_height);
    const int components = decoder.output_components;
    image = new (std::nothrow) IMemorySurface(w, h);
    if (!image || image->Width() != w || image->Height() != h) std::longjmp(trap.jump, 1);
    // One row of samples, components bytes per pixel; a count of zero or less is treated as one.
    line = static_cast<JSAMPLE*>(std::malloc(static_cast<std::size_t>(w) * (components > 0 ? components : 1)));
    if (!line) std::longjmp(trap.jump, 1);
    while (decoder.output_scanline < decoder.output_height) {
        const int y = static_cast<int>(decoder.output_scanline);
        JSAMPROW target = line;
        if (jpeg_read_scanlines(&decoder, &target, 1) != 1) break;
        std::uint32_t* row = image->Pixels() + static_cast<std::ptrdiff_t>(y) * image->RowSpan();
        for (int x = 0; x < w; ++x) {
            if (components == 3) {
                const JSAMPLE* p = line + 3 * x;
                // Example: samples 10, 20, 30 give 0xFF0A141E. Grey repeats its one sample in all
                // three channels; any other component count leaves the pixel zero.
                row[x] = 0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
            } else if (components == 1) {
                const std::uint32_t g = line[x];
                row[x] = 0xFF000000u | g << 16 | g << 8 | g;
            } else {
                row[x] = 0;
            }
        }
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    std::free(line);
    return image;
}
