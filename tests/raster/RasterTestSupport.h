/*
 * Builds test inputs and a shared fixture. MakeImage and MakeFilled copy packed 32-bit pixels into
 * new memory surfaces, and At reads one back through the surface's row span. EncodePng and
 * EncodeJpeg turn rows of raw samples into complete in-memory files through libpng and libjpeg, so
 * decoder tests need no fixture files on disk. RasterEditorTest gives each test an offscreen
 * editor on a TestEffect plug-in, with a 16 x 12 surface unless a test calls Make again.
 */
#pragma once
// Helpers of the raster tests: images made in memory, PNG and JPEG encoders for
// fixtures built at test time, and a headless editor on a test plug-in.

#include "IBitmapCache.h"
#include "IMemorySurface.h"
#include "IOffscreenEditor.h"
#include "TestEffect.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

using Pixels = std::vector<std::uint32_t>;

inline std::unique_ptr<IMemorySurface> MakeImage(int w, int h, const Pixels& pixels)
{
    // Pixels are written at index i from 0 to w*h-1 with no regard to the row span, so rows only
    // line up where the new surface's row span equals w.
    auto image = std::make_unique<IMemorySurface>(w, h);
    // pixels must hold at least w * h values; there is no bounds check on the vector.
    for (int i = 0; i < w * h; ++i) image->Pixels()[i] = pixels[static_cast<std::size_t>(i)];
    return image;
}

inline std::unique_ptr<IMemorySurface> MakeFilled(int w, int h, std::uint32_t value)
{
    // The count is computed in std::size_t, so w * h is not formed in int.
    return MakeImage(w, h, Pixels(static_cast<std::size_t>(w) * h, value));
}

// Row-major lookup with no bounds check: the caller keeps x in [0, width) and y in [0, height).
inline std::uint32_t At(IPixelSurface* s, int x, int y) { return s->Pixels()[y * s->RowSpan() + x]; }

// A PNG in memory: rows of samples in the colour type's own layout.
struct PngImage {
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    // Each row is packed as PNG stores it; for example, a 2-pixel RGB 8-bit row is 6 bytes, and a
    // 1-bit grey row is one byte with the pixels in its top bits.
    std::vector<std::vector<std::uint8_t>> rows;
    std::vector<png_color> palette;
    // One alpha per palette entry, in palette order; it is written only when non-empty.
    std::vector<png_byte> paletteAlpha; // tRNS for palette images
    bool greyKey = false;               // tRNS for grey images
    // Read only when greyKey is set; key.gray names the grey sample that becomes transparent.
    png_color_16 key{};
    bool interlaced = false;
};

inline std::vector<std::uint8_t> EncodePng(const PngImage& image)
{
    std::vector<std::uint8_t> out;
    // libpng's default error handling longjmps to png_jmpbuf, which lands in the setjmp below; any
    // failure then returns an empty vector.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // Every block libpng emits is appended to out through the io pointer; no flush function is
    // needed for a vector.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 image.bitDepth, image.colorType, image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty())
        png_set_PLTE(png, info, image.palette.data(), static_cast<int>(image.palette.size()));
    if (!image.paletteAlpha.empty())
        png_set_tRNS(png, info, image.paletteAlpha.data(), static_cast<int>(image.paletteAlpha.size()), nullptr);
    // For grey images the tRNS chunk carries a key colour instead of per-entry alphas.
    if (image.greyKey) png_set_tRNS(png, info, nullptr, 0, &image.key);
    png_write_info(png, info);
    // For Adam7, libpng reports the number of passes, and each pass is fed every row again while
    // libpng picks the pixels it needs.
    const int passes = image.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (const auto& row : image.rows) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A JPEG in memory from samples with 1 or 3 components per pixel.
inline std::vector<std::uint8_t> EncodeJpeg(int w, int h, int components, const std::vector<std::uint8_t>& samples)
{
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    // With libjpeg's standard error manager, errors end the process instead of returning to this
    // function.
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows buffer itself and sets size when compression finishes; it is
    // released with std::free below.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = components;
    c.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so it must be set first.
    jpeg_set_defaults(&c);
    // Quality 100 keeps the round-trip error small enough for the decoder tests' tolerances of 2
    // and 3.
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // Offset of the current scanline in the packed samples: for w 16 and 3 components,
        // scanline 2 starts at 96.
        const std::size_t at = c.next_scanline * static_cast<std::size_t>(w) * static_cast<std::size_t>(components);
        // JSAMPROW is not const, but the compressor only reads the row.
        JSAMPROW row = const_cast<JSAMPLE*>(samples.data() + at);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    // Copied out before the compressor is destroyed and the buffer freed.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

// A headless editor of the given size with its surface made, the draw area the
// whole surface, and the image cache empty before and after.
class RasterEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IBitmapCache::Clear();
        // Tests that need another size call Make again, which replaces this editor.
        Make(16, 12);
    }
    void TearDown() override
    {
        editor.reset();
        IBitmapCache::Clear();
    }
    void Make(int w, int h)
    {
        editor = std::make_unique<IOffscreenEditor>(&plugin, w, h, 0);
        editor->CreateSurface();
        // With the draw area covering the whole surface, only the surface's edges clip drawing
        // until a test narrows it.
        editor->SetDrawArea({0, 0, w, h});
    }
    IPixelSurface* Surface() { return editor->Surface(); }
    // Paint goes through RowSpan, so memory past each row's width is left alone.
    void Paint(std::uint32_t value)
    {
        for (int y = 0; y < Surface()->Height(); ++y)
            for (int x = 0; x < Surface()->Width(); ++x) Surface()->Pixels()[y * Surface()->RowSpan() + x] = value;
    }
    // Every pixel outside rect still holds value.
    ::testing::AssertionResult UntouchedOutside(const IRectangle& rect, std::uint32_t value)
    {
        for (int y = 0; y < Surface()->Height(); ++y) {
            for (int x = 0; x < Surface()->Width(); ++x) {
                // The rectangle is half-open: left and top are inside, right and bottom are not.
                const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                if (!inside && At(Surface(), x, y) != value)
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " changed";
            }
        }
        return ::testing::AssertionSuccess();
    }

    TestEffect plugin;
    // Declared after plugin, so it is destroyed first and never outlives the plug-in it was given.
    std::unique_ptr<IOffscreenEditor> editor;
};
