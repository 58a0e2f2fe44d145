/*
 * Encodes PNG and JPEG files at test time with EncodePng and EncodeJpeg, decodes them with
 * DecodePng and DecodeJpeg, and checks the resulting ARGB pixels and their byte order in memory.
 * The other half of the tests feeds truncated, bit-flipped, oversized, foreign or null input and
 * requires null rather than a crash. The decoders hand back raw surfaces that the caller owns, so
 * results are wrapped in unique_ptr.
 */
#include "ImageDecoders.h"
#include "RasterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <zlib.h>

namespace {

std::unique_ptr<IMemorySurface> Png(const std::vector<std::uint8_t>& bytes)
{
    // Takes ownership of the decoded surface; null means the input was refused.
    return std::unique_ptr<IMemorySurface>(DecodePng(bytes.data(), bytes.size()));
}

// The row's bytes must match the colour type and depth: 6 for 8-bit RGB, 12 for 16-bit RGB, one
// byte for 1-bit grey.
PngImage TwoByOne(int colorType, int bitDepth, std::vector<std::uint8_t> row)
{
    PngImage image;
    image.width = 2;
    image.height = 1;
    image.colorType = colorType;
    image.bitDepth = bitDepth;
    image.rows = {std::move(row)};
    return image;
}

} // namespace

TEST(PngDecoder, ColourTypesBecomeArgbPixels)
{
    struct Case {
        const char* what;
        PngImage png;
        std::uint32_t first, second;
    };
    // Indices 1 then 0, so the first pixel shows palette entry 1.
    PngImage palette = TwoByOne(PNG_COLOR_TYPE_PALETTE, 8, {1, 0});
    palette.palette = {{10, 20, 30}, {200, 150, 100}};
    PngImage paletteAlpha = palette;
    // Entry 0 becomes fully transparent and entry 1 gets alpha 77, which is 0x4D.
    paletteAlpha.paletteAlpha = {0, 77};
    PngImage interlaced;
    interlaced.width = 2;
    interlaced.height = 3;
    interlaced.colorType = PNG_COLOR_TYPE_RGBA;
    interlaced.interlaced = true;
    // The first two rows are filler; only the last row is checked.
    interlaced.rows = {{9, 9, 9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9, 9, 9}, {200, 100, 50, 128, 1, 2, 3, 0}};
    PngImage greyKey = TwoByOne(PNG_COLOR_TYPE_GRAY, 8, {9, 60});
    greyKey.greyKey = true;
    // Grey 60 is the key, so the second pixel turns transparent while grey 9 stays opaque.
    greyKey.key.gray = 60;
    // 16-bit samples are big-endian and only their high byte survives: 0xC8FF, 0x6400, 0x3280 give
    // 0xFFC86432. The 1-bit byte 0x40 is bits 0 then 1, so black then white.
    const Case cases[] = {
        {"RGB", TwoByOne(PNG_COLOR_TYPE_RGB, 8, {200, 100, 50, 1, 2, 3}), 0xFFC86432u, 0xFF010203u},
        {"RGBA", TwoByOne(PNG_COLOR_TYPE_RGBA, 8, {200, 100, 50, 128, 1, 2, 3, 0}), 0x80C86432u, 0x00010203u},
        {"RGB 16-bit", TwoByOne(PNG_COLOR_TYPE_RGB, 16, {0xC8, 0xFF, 0x64, 0, 0x32, 0x80, 0, 0, 0, 0, 0xFF, 0xFF}),
         0xFFC86432u, 0xFF0000FFu},
        {"RGBA 16-bit", TwoByOne(PNG_COLOR_TYPE_RGBA, 16, {1, 0, 2, 0, 3, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}),
         0x80010203u, 0xFF000000u},
        {"palette", palette, 0xFFC89664u, 0xFF0A141Eu},
        {"palette with transparency", paletteAlpha, 0x4DC89664u, 0x000A141Eu},
        {"grey", TwoByOne(PNG_COLOR_TYPE_GRAY, 8, {0, 255}), 0xFF000000u, 0xFFFFFFFFu},
        {"grey 1-bit", TwoByOne(PNG_COLOR_TYPE_GRAY, 1, {0x40}), 0xFF000000u, 0xFFFFFFFFu},
        {"grey with alpha", TwoByOne(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {100, 7, 200, 255}), 0x07646464u, 0xFFC8C8C8u},
        {"grey with key colour", greyKey, 0xFF090909u, 0x003C3C3Cu},
        {"interlaced", interlaced, 0x80C86432u, 0x00010203u},
    };
    for (const Case& c : cases) {
        const auto bytes = EncodePng(c.png);
        // Empty bytes mean libpng refused the PngImage itself.
        ASSERT_FALSE(bytes.empty()) << c.what;
        const auto image = Png(bytes);
        ASSERT_NE(image, nullptr) << c.what;
        EXPECT_EQ(image->Width(), 2) << c.what;
        EXPECT_EQ(image->Height(), c.png.height) << c.what;
        // The last row holds the pixels to check.
        const int y = c.png.height - 1;
        EXPECT_EQ(At(image.get(), 0, y), c.first) << std::hex << c.what;
        EXPECT_EQ(At(image.get(), 1, y), c.second) << std::hex << c.what;
    }
}

TEST(PngDecoder, StoresBlueGreenRedAlphaInMemory)
{
    // Red 1, green 2, blue 3, alpha 4 must appear in memory as bytes 3, 2, 1, 4.
    const auto image = Png(EncodePng(TwoByOne(PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4, 5, 6, 7, 8})));
    ASSERT_NE(image, nullptr);
    const auto* bytes = reinterpret_cast<const unsigned char*>(image->Pixels());
    const unsigned char expected[8] = {3, 2, 1, 4, 7, 6, 5, 8};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], expected[i]) << i;
}

TEST(PngDecoder, RefusesDamagedInputWithoutCrashing)
{
    PngImage png;
    png.width = 40;
    png.height = 30;
    png.colorType = PNG_COLOR_TYPE_RGBA;
    for (int y = 0; y < 30; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < 160; ++x) row.push_back(static_cast<std::uint8_t>(x * 7 + y * 13));
        png.rows.push_back(row);
    }
    const auto good = EncodePng(png);
    ASSERT_NE(Png(good), nullptr);

    // Cut at every length: always null, never a read past the block.
    for (std::size_t n = 0; n < good.size() - 12; ++n) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(Png(cut), nullptr) << n;
    }
    // Flipped bytes in the header and the data: refused by their checksums.
    for (const std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{16}, std::size_t{20}, good.size() / 2}) {
        auto bad = good;
        bad[at] ^= 0x5A;
        EXPECT_EQ(Png(bad), nullptr) << at;
    }
    // A null pointer with a nonzero length must be refused, not read.
    EXPECT_EQ(DecodePng(nullptr, 100), nullptr);
    const unsigned char signatureOnly[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Seven bytes are an incomplete signature; eight are a signature with no IHDR after it.
    EXPECT_EQ(DecodePng(signatureOnly, 7), nullptr);
    EXPECT_EQ(DecodePng(signatureOnly, 8), nullptr);
}

TEST(PngDecoder, RefusesAHugeImageBeforeAllocatingIt)
{
    PngImage image = TwoByOne(PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6});
    auto bytes = EncodePng(image);
    // Width 100000 in the header, checksum fixed up: the size limit refuses it.
    bytes[16] = 0;
    bytes[17] = 0x01;
    bytes[18] = 0x86;
    bytes[19] = 0xA0;
    // IHDR's CRC covers its 4-byte type and 13 data bytes, bytes 12 to 28; without refreshing it
    // the checksum would refuse the file before the size limit is reached.
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, bytes.data() + 12, 17));
    // The new CRC is written big-endian into bytes 29 to 32.
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    EXPECT_EQ(Png(bytes), nullptr);
}

TEST(JpegDecoder, ThreeAndOneComponentImages)
{
    std::vector<std::uint8_t> rgb;
    // One flat colour, so compression loss stays within 2 per channel.
    for (int i = 0; i < 16 * 8; ++i) rgb.insert(rgb.end(), {200, 100, 50});
    const auto colour = EncodeJpeg(16, 8, 3, rgb);
    std::unique_ptr<IMemorySurface> image(DecodeJpeg(colour.data(), colour.size()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 16);
    EXPECT_EQ(image->Height(), 8);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{15, 7}, std::pair{7, 3}}) {
        const std::uint32_t p = At(image.get(), x, y);
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_NEAR(static_cast<int>(p >> 16 & 0xFF), 200, 2);
        EXPECT_NEAR(static_cast<int>(p >> 8 & 0xFF), 100, 2);
        EXPECT_NEAR(static_cast<int>(p & 0xFF), 50, 2);
    }

    std::vector<std::uint8_t> grey(8 * 4);
    // Rows 0 and 1 hold 30, rows 2 and 3 hold 220.
    for (int i = 0; i < 32; ++i) grey[static_cast<std::size_t>(i)] = i < 16 ? 30 : 220;
    const auto mono = EncodeJpeg(8, 4, 1, grey);
    image.reset(DecodeJpeg(mono.data(), mono.size()));
    ASSERT_NE(image, nullptr);
    const std::uint32_t top = At(image.get(), 3, 0), bottom = At(image.get(), 3, 3);
    EXPECT_EQ(top >> 24, 0xFFu);
    // Grey input decodes to equal red, green and blue.
    EXPECT_EQ(top >> 16 & 0xFF, top & 0xFF);
    EXPECT_EQ(top >> 8 & 0xFF, top & 0xFF);
    EXPECT_NEAR(static_cast<int>(top & 0xFF), 30, 3);
    EXPECT_NEAR(static_cast<int>(bottom & 0xFF), 220, 3);
}

TEST(JpegDecoder, RefusesDamagedInputWithoutCrashing)
{
    std::vector<std::uint8_t> rgb(24 * 24 * 3);
    // i * 31 wraps in the byte, giving a busy pattern.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 31);
    const auto good = EncodeJpeg(24, 24, 3, rgb);
    // Too short for a header: refused. Longer cuts may decode with the missing
    // part filled in, as JPEG readers do; they must just not crash.
    for (std::size_t n = 0; n < good.size(); n += 7) {
        std::unique_ptr<IMemorySurface> image(DecodeJpeg(good.data(), n));
        if (n < 20) {
            EXPECT_EQ(image, nullptr) << n;
        }
        if (image) {
            EXPECT_EQ(image->Width(), 24);
        }
    }
    // A start-of-image marker and a frame header start followed by zeros, which is not a usable
    // frame.
    const unsigned char junk[64] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11};
    EXPECT_EQ(DecodeJpeg(junk, sizeof junk), nullptr);
    EXPECT_EQ(DecodeJpeg(nullptr, 10), nullptr);
    // PNG bytes given to the JPEG decoder must be refused.
    const auto png = EncodePng(TwoByOne(PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(DecodeJpeg(png.data(), png.size()), nullptr);
}
