/*
 * Writes an 8-bit RGB image as a PNG through libpng into a staged file, which takes the target's
 * place only once every row is written and the file is closed. WriteRgbPng checks the buffer size,
 * opens the staged temporary and passes the C-level work to WritePngRows. There, libpng's error
 * handler stores its message in a PngErrorText and longjmps back to the setjmp. That stored text
 * becomes the Failure message, and a failed close is reported separately.
 */
#include "PngFile.h"

#include "Failure.h"
#include "FileNames.h"
#include "StagedFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>

namespace render {
namespace {

// Registered as libpng's error pointer, so OnPngError can leave its message here before the
// longjmp, and WriteRgbPng can read it afterwards.
struct PngErrorText {
    std::string text;
};

// libpng does not allow an error handler to return, so this one jumps back to the setjmp in
// WritePngRows, which turns the error into false.
void OnPngError(png_structp png, png_const_charp message)
{
    static_cast<PngErrorText*>(png_get_error_ptr(png))->text = message ? message : "libpng error";
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors reach the caller.
void OnPngWarning(png_structp, png_const_charp) {}

// Everything between setjmp and longjmp lives here, with no C++ objects that
// would need destroying on the way out.
bool WritePngRows(std::FILE* file, int width, int height, const std::uint8_t* rgb, PngErrorText& error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    if (!png) {
        error.text = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when OnPngError jumps here, and both structs are freed then. The text
    // can only be empty when the info struct could not be made, which counts as out of memory.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        if (error.text.empty()) error.text = "out of memory";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Row y starts at y * width * 3 bytes: with width 4, rows start at 0, 12, 24 and so on.
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::string PngLibraryVersion() { return std::string("libpng ") + png_get_libpng_ver(nullptr); }

void WriteRgbPng(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgb,
                 bool force)
{
    // The buffer must hold exactly width * height * 3 bytes; a 2 by 3 image needs 18.
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        throw Failure("internal error: no image to write to " + Quoted(path));
    StagedFile staged(path, force);
    std::FILE* file = std::fopen(staged.Temp().string().c_str(), "wb");
    if (!file) throw Failure("cannot write " + Quoted(path));
    PngErrorText error;
    const bool written = WritePngRows(file, width, height, rgb.data(), error);
    // The file is closed before either throw, so the handle never outlives the call. The close is
    // checked on its own because buffered bytes may first fail to reach the disk here.
    const bool closed = std::fclose(file) == 0;
    if (!written) throw Failure("cannot write " + Quoted(path) + ": " + error.text);
    if (!closed) throw Failure("cannot write " + Quoted(path) + " (disk full?)");
    // Only a fully written and closed file replaces `path`.
    staged.Commit();
}

} // namespace render
