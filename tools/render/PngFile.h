#pragma once
// Writing an image as an 8-bit RGB PNG with libpng.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace render {

// `rgb` holds width * height pixels of three bytes, red, green, blue, row after
// row from the top. The file is staged and moved into place when complete; an
// existing read-only file is refused unless `force`.
void WriteRgbPng(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgb,
                 bool force);

// "libpng 1.6.39"
std::string PngLibraryVersion();

} // namespace render
