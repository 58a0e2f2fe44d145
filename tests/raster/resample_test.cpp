#include "AmpPanel.h"
#include "ImageDecoders.h"
#include "ImageResample.h"
#include "ImageResources.h"
#include "RasterTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>

namespace {

std::unique_ptr<IMemorySurface> Resample(IMemorySurface& source, int frames, int w, int h)
{
    return std::unique_ptr<IMemorySurface>(ResampleStrip(source, frames, w, h));
}

std::unique_ptr<IMemorySurface> Pattern(int w, int h, const std::function<std::uint32_t(int, int)>& colourAt)
{
    Pixels pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(colourAt(x, y));
    return MakeImage(w, h, pixels);
}

int Channel(std::uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); }

} // namespace

TEST(ResampleStrip, FlatColoursStayExactAtEverySize)
{
    // The switch's 2x strip (two 60-pixel frames) to every factor's size, and odd ones.
    const int sizes[][2] = {{38, 38}, {45, 45}, {53, 53}, {90, 90}, {108, 108}, {1, 1}, {7, 3}, {60, 60}};
    for (const std::uint32_t colour : {0xFF336699u, 0x80C86432u, 0x01FFFFFFu, 0xFFFFFFFFu, 0xFF000000u}) {
        const auto source = MakeFilled(60, 120, colour);
        for (const auto& size : sizes) {
            const auto result = Resample(*source, 2, size[0], size[1]);
            ASSERT_NE(result, nullptr) << size[0] << "x" << size[1];
            ASSERT_EQ(result->Width(), size[0]);
            ASSERT_EQ(result->Height(), 2 * size[1]);
            for (int y = 0; y < result->Height(); ++y)
                for (int x = 0; x < result->Width(); ++x)
                    ASSERT_EQ(At(result.get(), x, y), colour)
                        << std::hex << colour << std::dec << " at " << size[0] << "x" << size[1] << ", pixel " << x
                        << "," << y;
        }
    }
}

TEST(ResampleStrip, ShrunkFineDetailBecomesItsMean)
{
    // Black and white a pixel apart: a point sampler or a bilinear filter turns
    // them into bands of black and white at 3:4; a filter that averages over its
    // step leaves grey. Clamped edges repeat the edge pixel, which breaks the
    // pattern, so only pixels whose filter lies inside the image count.
    struct Case {
        const char* what;
        int w, h, toW, toH, tolerance;
        std::function<std::uint32_t(int, int)> colourAt;
    };
    const auto bw = [](bool white) { return white ? 0xFFFFFFFFu : 0xFF000000u; };
    const Case cases[] = {
        {"checkerboard 2:1", 64, 64, 32, 32, 1, [&](int x, int y) { return bw((x + y) % 2 != 0); }},
        {"columns 4:3", 64, 16, 48, 16, 12, [&](int x, int) { return bw(x % 2 != 0); }},
        {"rows 4:3", 16, 64, 16, 48, 12, [&](int, int y) { return bw(y % 2 != 0); }},
    };
    constexpr int border = 4;
    for (const Case& c : cases) {
        const auto source = Pattern(c.w, c.h, c.colourAt);
        const auto result = Resample(*source, 1, c.toW, c.toH);
        ASSERT_NE(result, nullptr) << c.what;
        for (int y = border; y < c.toH - border; ++y) {
            for (int x = border; x < c.toW - border; ++x) {
                const std::uint32_t p = At(result.get(), x, y);
                EXPECT_EQ(p >> 24, 0xFFu) << c.what;
                EXPECT_EQ(Channel(p, 0), Channel(p, 8)) << c.what;
                EXPECT_EQ(Channel(p, 0), Channel(p, 16)) << c.what;
                EXPECT_LE(std::abs(2 * Channel(p, 0) - 255), 2 * c.tolerance)
                    << c.what << " at " << x << "," << y << ": " << Channel(p, 0);
            }
        }
    }
}

TEST(ResampleStrip, TransparentPixelsLendNoColourToEdges)
{
    // An opaque grey corner in transparent magenta: every pixel the filter
    // leaves visible is the grey, however faint, and invisible ones are 0.
    const auto source = Pattern(16, 16, [](int x, int y) { return x < 8 && y < 8 ? 0xFF808080u : 0x00FF00FFu; });
    for (const int size : {12, 5, 40}) {
        const auto result = Resample(*source, 1, size, size);
        ASSERT_NE(result, nullptr) << size;
        int faint = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const std::uint32_t p = At(result.get(), x, y);
                if (p >> 24 == 0) {
                    EXPECT_EQ(p, 0u) << size << ": " << x << "," << y;
                    continue;
                }
                faint += p >> 24 < 0xFF;
                for (const int shift : {0, 8, 16})
                    EXPECT_NEAR(Channel(p, shift), 0x80, 1) << size << ": " << x << "," << y << std::hex << " " << p;
            }
        }
        EXPECT_GT(faint, 0) << size << ": the edge should be soft";
    }
}

TEST(ResampleStrip, FramesDoNotBleedIntoEachOther)
{
    const auto source = Pattern(10, 40, [](int, int y) { return y / 10 % 2 == 0 ? 0xFFFF0000u : 0xFF0000FFu; });
    for (const int size : {7, 4, 1, 16, 25}) {
        const auto result = Resample(*source, 4, size, size);
        ASSERT_NE(result, nullptr) << size;
        ASSERT_EQ(result->Height(), 4 * size);
        for (int y = 0; y < result->Height(); ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ(At(result.get(), x, y), y / size % 2 == 0 ? 0xFFFF0000u : 0xFF0000FFu)
                    << size << ": " << x << "," << y;
    }
}

TEST(ResampleStrip, RampsStayInPlaceWhenShrunkOrEnlarged)
{
    // Pixel k holds 16k + 8, the line 16u at its centre u = k + 0.5: the result,
    // whatever its size, must follow the same line, so nothing moves by a
    // fraction of a pixel. Edges are left out as above.
    const auto source = Pattern(16, 2, [](int x, int) { return 0xFF000000u | static_cast<std::uint32_t>(16 * x + 8); });
    for (const int width : {12, 24, 40, 48}) {
        const auto result = Resample(*source, 1, width, 2);
        ASSERT_NE(result, nullptr) << width;
        const double step = 16.0 / width;
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) * step;
            if (u < 4.0 || u > 12.0) continue;
            EXPECT_NEAR(Channel(At(result.get(), x, 1), 0), 16.0 * u, 1.0) << width << ": " << x;
        }
    }
}

TEST(ResampleStrip, UnusableSizesGiveNull)
{
    const auto source = MakeFilled(4, 8, 0xFF102030u);
    struct Case {
        int frames, w, h;
    };
    const Case cases[] = {
        {2, 0, 4},          {2, 4, 0},          {2, -1, 4},          {2, 4, -3},       {2, INT_MIN, INT_MIN},
        {2, INT_MAX, 4},    {2, 4, INT_MAX},    {2, kMaxImageSide + 1, 4}, {0, 4, 4}, {-2, 4, 4},
        {3, 4, 4},          {16, 4, 4},         {INT_MAX, 4, 4},
        // Each side allowed, the whole strip beyond what a surface holds.
        {2, kMaxImageSide, kMaxImageSide},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resample(*source, c.frames, c.w, c.h), nullptr) << c.frames << " frames, " << c.w << "x" << c.h;

    IMemorySurface empty;
    EXPECT_EQ(Resample(empty, 1, 4, 4), nullptr);
}

#ifdef TARNWELL_ARTWORK
// The 2x knob strip is built into this program as PNG 210 (tests/raster/CMakeLists.txt).
constexpr int KnobAt2xImageId = 210;

TEST(ResampleStrip, HalvedKnobStripLooksLikeTheDrawn1xStrip)
{
    std::unique_ptr<IMemorySurface> twice(LoadPngResource(nullptr, KnobAt2xImageId));
    std::unique_ptr<IMemorySurface> once(LoadPngResource(nullptr, AmpPanel::KnobImageId));
    ASSERT_NE(twice, nullptr);
    ASSERT_NE(once, nullptr);
    ASSERT_EQ(twice->Width(), 72);
    ASSERT_EQ(twice->Height(), 72 * AmpPanel::KnobFrames);

    const auto halved = Resample(*twice, AmpPanel::KnobFrames, 36, 36);
    ASSERT_NE(halved, nullptr);
    ASSERT_EQ(halved->Width(), once->Width());
    ASSERT_EQ(halved->Height(), once->Height());
    // Compared premultiplied, as they are seen: a faint pixel's colour barely shows.
    double difference = 0.0;
    const int count = once->Width() * once->Height();
    for (int i = 0; i < count; ++i) {
        const std::uint32_t a = halved->Pixels()[i], b = once->Pixels()[i];
        for (const int shift : {0, 8, 16})
            difference += std::abs(Channel(a, shift) * Channel(a, 24) - Channel(b, shift) * Channel(b, 24)) / 255.0;
        difference += std::abs(Channel(a, 24) - Channel(b, 24));
    }
    const double mean = difference / (4.0 * count);
    RecordProperty("mean_abs_difference", std::to_string(mean));
    EXPECT_LT(mean, 2.0);
}
#endif
