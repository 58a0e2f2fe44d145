#include "IBlit.h"
#include "RasterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace {

constexpr std::uint32_t kGround = 0xFF204060u;
constexpr double kPi = 3.14159265358979323846;

// A w x h image whose pixel (x, y) holds 0xFF000000 | y << 8 | x.
std::unique_ptr<IMemorySurface> Numbered(int w, int h)
{
    Pixels values;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) values.push_back(0xFF000000u | static_cast<std::uint32_t>(y << 8 | x));
    return MakeImage(w, h, values);
}

std::uint32_t NumberAt(int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(y << 8 | x); }

using PixelSet = std::set<std::pair<int, int>>;

} // namespace

class Drawing : public RasterEditorTest {
protected:
    // The pixels that no longer hold the ground colour.
    PixelSet Changed()
    {
        PixelSet out;
        for (int y = 0; y < Surface()->Height(); ++y)
            for (int x = 0; x < Surface()->Width(); ++x)
                if (At(Surface(), x, y) != kGround) out.insert({x, y});
        return out;
    }
    IBitmapStrip StripOf(IMemorySurface* image, int frames = 1)
    {
        return {image, image->Width(), image->Height(), frames};
    }
};

TEST_F(Drawing, BlitImageDrawsOnlyInsideTheDrawAreaWithTheSourceMovedAlong)
{
    auto image = Numbered(6, 8);
    Paint(kGround);
    editor->SetDrawArea({4, 4, 10, 10});
    const IBlendSpec copy{BlendCopy, 1.0f};
    EXPECT_TRUE(editor->BlitImage(StripOf(image.get()), {2, 3, 8, 7}, 0, 2, &copy));
    // The part (4, 4)..(8, 7) is drawn, starting two columns and one row further
    // into the source.
    EXPECT_TRUE(UntouchedOutside({4, 4, 8, 7}, kGround));
    for (int y = 4; y < 7; ++y)
        for (int x = 4; x < 8; ++x) EXPECT_EQ(At(Surface(), x, y), NumberAt(x - 2, y - 3 + 2)) << x << "," << y;

    // Outside a draw pass (empty draw area) nothing is drawn; so for a
    // destination that does not meet the draw area.
    Paint(kGround);
    editor->SetDrawArea({});
    editor->BlitImage(StripOf(image.get()), {0, 0, 6, 8}, 0, 0, &copy);
    editor->SetDrawArea({10, 0, 16, 12});
    editor->BlitImage(StripOf(image.get()), {0, 0, 6, 8}, 0, 0, &copy);
    EXPECT_TRUE(Changed().empty());
}

TEST_F(Drawing, PointsPixelsAndReading)
{
    Paint(kGround);
    const IColorARGB red{0x80, 255, 0, 0};
    const IBlendSpec alpha{BlendAlpha, 1.0f}, add{BlendAdd, 1.0f};
    // Points round to the nearest pixel and copy the colour as it is, alpha included.
    EXPECT_TRUE(editor->PlotPoint(red, 2.4f, 3.6f, &alpha));
    EXPECT_EQ(At(Surface(), 2, 4), 0x80FF0000u);
    // Add without the alpha flag: the colour counts as opaque.
    EXPECT_TRUE(editor->PlotPoint({0, 0x10, 0x10, 0x10}, 5.0f, 5.0f, &add));
    EXPECT_EQ(At(Surface(), 5, 5), 0xFF305070u);
    EXPECT_TRUE(editor->SetPixel({1, 2, 3, 4}, 15, 11));
    EXPECT_EQ(At(Surface(), 15, 11), 0x01020304u);
    EXPECT_EQ(Changed(), (PixelSet{{2, 4}, {5, 5}, {15, 11}}));

    // Outside the surface: nothing written, nothing read.
    EXPECT_FALSE(editor->SetPixel(red, 16, 0));
    EXPECT_FALSE(editor->SetPixel(red, -1, 0));
    editor->PlotPoint(red, -1.6f, 0.0f, nullptr);
    editor->PlotPoint(red, std::numeric_limits<float>::quiet_NaN(), 1.0f, nullptr);
    editor->PlotPoint(red, 1e30f, 1e30f, nullptr);
    EXPECT_EQ(Changed().size(), 3u);

    const IColorARGB read = editor->ReadPixel(15, 11);
    EXPECT_EQ(read.alpha, 1);
    EXPECT_EQ(read.red, 2);
    EXPECT_EQ(read.green, 3);
    EXPECT_EQ(read.blue, 4);
    for (const auto& [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{16, 0}, std::pair{0, 12}})
        EXPECT_EQ(editor->ReadPixel(x, y).Packed(), 0u);
    EXPECT_EQ(editor->SurfacePixels(), Surface()->Pixels());
}

TEST_F(Drawing, PlainLinesJoinTheTruncatedEndPoints)
{
    const IColorARGB white{255, 255, 255, 255};
    const IBlendSpec copy{BlendCopy, 1.0f};
    struct Case {
        float x1, y1, x2, y2;
        PixelSet pixels;
    };
    const Case cases[] = {
        {1.9f, 1.2f, 6.7f, 3.9f, {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}}},
        {6.0f, 3.0f, 1.0f, 1.0f, {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}}},
        {2.0f, 0.0f, 3.0f, 5.0f, {{2, 0}, {2, 1}, {2, 2}, {3, 3}, {3, 4}, {3, 5}}},
        {1.0f, 6.0f, 6.0f, 4.0f, {{1, 6}, {2, 6}, {3, 5}, {4, 5}, {5, 4}, {6, 4}}},
        {3.0f, 3.0f, 3.0f, 3.0f, {{3, 3}}},
        // Cut by the surface's edges.
        {-2.0f, 2.0f, 20.0f, 2.0f, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2},
                                    {10, 2}, {11, 2}, {12, 2}, {13, 2}, {14, 2}, {15, 2}}},
        {-5.0f, -5.0f, 1.0f, 1.0f, {{0, 0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        Paint(kGround);
        EXPECT_TRUE(editor->StrokeLine(white, c.x1, c.y1, c.x2, c.y2, &copy, false));
        EXPECT_EQ(Changed(), c.pixels) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST_F(Drawing, AntialiasedLinesShareEachStepBetweenTwoPixels)
{
    // Added white at full weight: each column receives 255 in total between its two pixels.
    Paint(0xFF000000u);
    const IBlendSpec add{BlendAdd, 1.0f};
    editor->StrokeLine({255, 255, 255, 255}, 2.0f, 2.25f, 10.0f, 4.25f, &add, true);
    for (int x = 2; x <= 10; ++x) {
        int total = 0;
        for (int y = 0; y < 12; ++y) total += static_cast<int>(At(Surface(), x, y) & 0xFF);
        EXPECT_NEAR(total, 255, 2) << x;
    }
    // At x = 2 the line passes y = 2.25: three quarters on row 2, one on row 3.
    EXPECT_NEAR(static_cast<int>(At(Surface(), 2, 2) & 0xFF), 191, 2);
    EXPECT_NEAR(static_cast<int>(At(Surface(), 2, 3) & 0xFF), 64, 2);
    EXPECT_EQ(At(Surface(), 1, 2) & 0xFF, 0u);
    EXPECT_EQ(At(Surface(), 11, 4) & 0xFF, 0u);
}

TEST_F(Drawing, CirclesAndArcs)
{
    const IColorARGB white{255, 255, 255, 255};
    const IBlendSpec copy{BlendCopy, 1.0f};
    Paint(kGround);
    editor->StrokeCircle(white, 5.0f, 5.0f, 2.0f, &copy, false);
    PixelSet ring;
    for (const auto& [dx, dy] : {std::pair{0, 2}, {0, -2}, {2, 0}, {-2, 0}, {1, 2}, {-1, 2}, {1, -2}, {-1, -2},
                                 {2, 1}, {-2, 1}, {2, -1}, {-2, -1}})
        ring.insert({5 + dx, 5 + dy});
    EXPECT_EQ(Changed(), ring);

    // Clockwise from straight up to the right: the upper right quarter.
    Paint(kGround);
    editor->StrokeArc(white, 5.0f, 5.0f, 2.0f, 0.0f, 90.0f, &copy, false);
    EXPECT_EQ(Changed(), (PixelSet{{5, 3}, {6, 3}, {7, 4}, {7, 5}}));
    // Reversed angles give the same arc; 360 degrees the whole circle.
    Paint(kGround);
    editor->StrokeArc(white, 5.0f, 5.0f, 2.0f, 90.0f, 0.0f, &copy, false);
    EXPECT_EQ(Changed().size(), 4u);
    Paint(kGround);
    editor->StrokeArc(white, 5.0f, 5.0f, 2.0f, -90.0f, 270.0f, &copy, false);
    EXPECT_EQ(Changed(), ring);

    // Antialiased: every pixel lies within a pixel of the circle, and the ring
    // has no gaps at this radius.
    Paint(kGround);
    editor->StrokeCircle(white, 7.5f, 6.0f, 4.0f, &copy, true);
    const PixelSet soft = Changed();
    EXPECT_GT(soft.size(), 20u);
    for (const auto& [x, y] : soft) EXPECT_NEAR(std::hypot(x - 7.5, y - 6.0), 4.0, 1.5) << x << "," << y;
    for (int a = 0; a < 360; a += 10) {
        const int x = static_cast<int>(std::lround(7.5 + 4.0 * std::sin(a * kPi / 180)));
        const int y = static_cast<int>(std::lround(6.0 - 4.0 * std::cos(a * kPi / 180)));
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) near = near || soft.count({x + dx, y + dy});
        EXPECT_TRUE(near) << a;
    }
}

TEST_F(Drawing, FillAreaScalesTheWeightByTheColoursAlpha)
{
    Paint(0xFF0000FFu);
    const IBlendSpec alpha{BlendAlpha, 1.0f}, copy{BlendCopy, 1.0f};
    // Alpha 128: weight 128/255, c = 128, k = 128, applied once to every byte.
    EXPECT_TRUE(editor->FillArea({128, 255, 0, 0}, {1, 1, 3, 2}, &alpha));
    EXPECT_EQ(At(Surface(), 1, 1), 0xBF80007Fu);
    EXPECT_EQ(At(Surface(), 2, 1), 0xBF80007Fu);
    EXPECT_EQ(At(Surface(), 3, 1), 0xFF0000FFu);
    EXPECT_EQ(At(Surface(), 1, 2), 0xFF0000FFu);
    // A plain copy stores the colour as it is; parts beyond the surface are cut.
    EXPECT_TRUE(editor->FillArea({128, 255, 0, 0}, {14, 10, 40, 40}, &copy));
    EXPECT_EQ(At(Surface(), 15, 11), 0x80FF0000u);
    EXPECT_EQ(At(Surface(), 13, 11), 0xFF0000FFu);
    editor->FillArea({255, 1, 1, 1}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, &copy);
    EXPECT_EQ(At(Surface(), 0, 0), 0xFF010101u);
    EXPECT_EQ(At(Surface(), 15, 11), 0xFF010101u);
}

TEST_F(Drawing, StraightLinesAreClampedToTheSurface)
{
    const IColorARGB c{255, 9, 9, 9};
    Paint(kGround);
    EXPECT_TRUE(editor->VerticalLine(c, 100, -5, 3));
    EXPECT_EQ(Changed(), (PixelSet{{15, 0}, {15, 1}, {15, 2}, {15, 3}}));
    Paint(kGround);
    EXPECT_TRUE(editor->HorizontalLine(c, -7, 12, 99));
    EXPECT_EQ(Changed(), (PixelSet{{12, 0}, {13, 0}, {14, 0}, {15, 0}}));
    Paint(kGround);
    editor->VerticalLine(c, 2, 5, 1);
    editor->HorizontalLine(c, 2, 5, 1);
    editor->VerticalLine(c, 2, INT32_MAX, INT32_MIN);
    EXPECT_TRUE(Changed().empty());
    editor->HorizontalLine(c, 4, INT32_MIN, INT32_MAX);
    EXPECT_EQ(Changed().size(), 16u);
}

TEST_F(Drawing, ScaledAndCroppedCopiesGoToTheCache)
{
    auto image = MakeImage(2, 1, {0xFF000000u, 0xFFFFFFFFu});
    const IBitmapStrip scaled = editor->ScaledCopy(StripOf(image.get(), 1), 4, 1);
    ASSERT_NE(scaled.image, nullptr);
    EXPECT_EQ(scaled.width, 4);
    EXPECT_EQ(scaled.height, 1);
    const std::uint32_t greys[4] = {0, 64, 191, 255};
    for (int x = 0; x < 4; ++x) {
        const std::uint32_t g = greys[x];
        EXPECT_EQ(At(scaled.image, x, 0), 0xFF000000u | g << 16 | g << 8 | g) << x;
    }
    EXPECT_EQ(IBitmapCache::Find(-1), scaled.image);

    auto numbered = Numbered(4, 4);
    const IBitmapStrip cropped = editor->CroppedCopy(StripOf(numbered.get(), 2), {1, 1, 3, 4});
    ASSERT_NE(cropped.image, nullptr);
    EXPECT_EQ(cropped.width, 2);
    EXPECT_EQ(cropped.height, 3);
    EXPECT_EQ(cropped.frames, 2);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(At(cropped.image, x, y), NumberAt(x + 1, y + 1));
    // Beyond the image the copy stays transparent.
    const IBitmapStrip edge = editor->CroppedCopy(StripOf(numbered.get()), {3, 3, 6, 5});
    ASSERT_NE(edge.image, nullptr);
    EXPECT_EQ(At(edge.image, 0, 0), NumberAt(3, 3));
    EXPECT_EQ(At(edge.image, 1, 0), 0u);
    EXPECT_EQ(At(edge.image, 0, 1), 0u);
    EXPECT_EQ(IBitmapCache::Count(), 3);

    // Sizes without pixels give no image and cache nothing.
    EXPECT_EQ(editor->ScaledCopy(StripOf(image.get()), 0, 5).image, nullptr);
    EXPECT_EQ(editor->CroppedCopy(StripOf(image.get()), {2, 2, 1, 5}).image, nullptr);
    EXPECT_EQ(editor->ScaledCopy({}, 3, 3).image, nullptr);
    EXPECT_EQ(IBitmapCache::Count(), 3);

    editor->DropImage(cropped);
    EXPECT_EQ(IBitmapCache::Count(), 2);
    editor->KeepImage({});
    EXPECT_EQ(IBitmapCache::Count(), 2);
}

TEST_F(Drawing, RotatedImagesTurnClockwiseAboutTheirPivot)
{
    Make(12, 14);
    auto image = Numbered(4, 4);
    const IBlendSpec copy{BlendCopy, 1.0f};
    struct Case {
        const char* what;
        double angle;
        int offset;
        int left, top; // where the image lands
        // Image pixel shown at landing position (x, y) of the 4 x 4 block.
        std::pair<int, int> (*source)(int x, int y);
    };
    const Case cases[] = {
        {"unturned", 0.0, 0, 4, 4, [](int x, int y) { return std::pair{x, y}; }},
        {"half turn", kPi, 0, 4, 4, [](int x, int y) { return std::pair{3 - x, 3 - y}; }},
        {"quarter turn", kPi / 2, 0, 4, 4, [](int x, int y) { return std::pair{y, 3 - x}; }},
        {"half turn about a pivot 2 below", kPi, 2, 4, 8, [](int x, int y) { return std::pair{3 - x, 3 - y}; }},
    };
    for (const Case& c : cases) {
        Paint(kGround);
        EXPECT_TRUE(editor->BlitRotated(StripOf(image.get()), 6, 6, c.angle, c.offset, &copy)) << c.what;
        EXPECT_TRUE(UntouchedOutside({c.left, c.top, c.left + 4, c.top + 4}, kGround)) << c.what;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const auto [sx, sy] = c.source(x, y);
                EXPECT_EQ(At(Surface(), c.left + x, c.top + y), NumberAt(sx, sy)) << c.what << " " << x << "," << y;
            }
        }
    }
    // Cut by the surface; unusable angles draw nothing.
    Paint(kGround);
    EXPECT_TRUE(editor->BlitRotated(StripOf(image.get()), 0, 0, 0.3, 0, &copy));
    EXPECT_FALSE(editor->BlitRotated(StripOf(image.get()), 6, 6, std::numeric_limits<double>::infinity(), 0, &copy));
    EXPECT_FALSE(editor->BlitRotated({}, 6, 6, 0.0, 0, &copy));
    EXPECT_TRUE(UntouchedOutside({0, 0, 3, 3}, kGround));
}

TEST_F(Drawing, RotatedMaskShowsTheBaseWhereMaskOrTopCoverIt)
{
    auto base = MakeFilled(4, 4, 0xFF0000FFu);
    // Opaque black on the left half (adds nothing but coverage), transparent on the right.
    Pixels maskPixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) maskPixels.push_back(x < 2 ? 0xFF000000u : 0u);
    auto mask = MakeImage(4, 4, maskPixels);
    auto top = MakeFilled(4, 4, 0u);
    top->Pixels()[3 * 4 + 3] = 0xFF00FF00u; // an opaque green corner on the right
    Paint(kGround);
    EXPECT_TRUE(editor->BlitRotatedMask(StripOf(base.get()), StripOf(mask.get()), StripOf(top.get()), 2, 2, 0.0,
                                        nullptr));
    PixelSet expected;
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 4; ++x) expected.insert({x, y});
    expected.insert({5, 5});
    EXPECT_EQ(Changed(), expected);
    EXPECT_EQ(At(Surface(), 2, 2) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(At(Surface(), 5, 5) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(editor->Scratch()->Width(), 4);

    // Half a turn moves the covered half to the right; the draw area cuts it.
    Paint(kGround);
    editor->SetDrawArea({0, 0, 5, 12});
    editor->BlitRotatedMask(StripOf(base.get()), StripOf(mask.get()), StripOf(top.get()), 2, 2, 180.0, nullptr);
    EXPECT_EQ(Changed(), (PixelSet{{2, 2}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}));
}

TEST_F(Drawing, HostileArgumentsNeverWriteOutsideOrHang)
{
    // The surface is a heap block: under the address sanitizer any write beside
    // it fails this test; elsewhere it shows that nothing crashes or hangs.
    const IColorARGB c{255, 200, 10, 10};
    const IBlendSpec blends[] = {{BlendAlpha, 1.0f}, {BlendCopy, 0.3f}, {BlendAdd, 1.0f}, {BlendDodge, 0.7f}};
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float coordinates[] = {-1e30f, -70000.0f, -1.0f, 0.0f, 5.5f, 15.9f, 1e6f, 4e6f, nan, inf};
    const int places[] = {INT32_MIN, -70000, -3, 0, 7, 15, 16, 70000, INT32_MAX};
    auto image = Numbered(5, 3);
    for (const IBlendSpec& blend : blends) {
        Paint(kGround);
        for (const float a : coordinates) {
            for (const float b : coordinates) {
                for (const bool soft : {false, true}) {
                    editor->StrokeLine(c, a, b, b, a, &blend, soft);
                    editor->StrokeCircle(c, a, 6.0f, b, &blend, soft);
                    editor->StrokeArc(c, 8.0f, b, a, a, b, &blend, soft);
                }
                editor->PlotPoint(c, a, b, &blend);
            }
            for (const int p : places) {
                editor->BlitRotated({image.get(), 5, 3, 1}, p, 4, a, p, &blend);
                editor->BlitRotatedMask({image.get(), 5, 3, 1}, {image.get(), 5, 3, 1}, {image.get(), 5, 3, 1}, p,
                                        p, a, &blend);
                editor->BlitImage({image.get(), 5, 3, 1}, {p, p, INT32_MAX, INT32_MAX}, p, -p / 2, &blend);
                editor->BlitImage({image.get(), 5, 3, 1}, {INT32_MIN, p, p, INT32_MAX}, p, INT32_MIN, &blend);
            }
        }
    }
    // A radius far beyond the surface whose top still crosses it: drawn, and quickly.
    Paint(kGround);
    const IBlendSpec copy{BlendCopy, 1.0f};
    editor->StrokeCircle(c, 8.0f, 4000006.0f, 4000000.0f, &copy, false);
    EXPECT_EQ(At(Surface(), 8, 6), c.Packed());
    Paint(kGround);
    editor->StrokeCircle(c, 8.0f, 4000006.0f, 4000000.0f, &copy, true);
    EXPECT_NE(At(Surface(), 8, 6), kGround);
}
