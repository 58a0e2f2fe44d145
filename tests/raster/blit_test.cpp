/*
 * Pins Blit's exact per-pixel arithmetic for every mode and several weights, its clipping against
 * both surfaces, its guards on weight and null surfaces, bottom-up destinations, and the mapping
 * from blend specs to modes. Expected values are exact, so any change to rounding, alpha handling
 * or weight scaling moves a listed number. Pixels are packed with alpha in the top byte, then red,
 * green and blue.
 */
#include "IBlit.h"
#include "RasterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Blit, HalfTransparentRedOverGreyTruncatesTowardZero)
{
    // k = 256 - 256 * 129 / 256 = 127; red 200 + (100 - 200) * 127 / 256 = 151,
    // blue and green 0 + 100 * 127 / 256 = 49.
    auto dest = MakeFilled(1, 1, 0xFF646464u);
    auto source = MakeFilled(1, 1, 0x80C80000u);
    Blit(dest.get(), source.get(), 0, 0, 0, 0, 1, 1, 1.0f, BlitCopyAlpha);
    const std::uint32_t d = At(dest.get(), 0, 0);
    // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    EXPECT_EQ(d >> 16 & 0xFF, 151u);
    EXPECT_EQ(d >> 8 & 0xFF, 49u);
    EXPECT_EQ(d & 0xFF, 49u);
}

TEST(Blit, EveryModeAndWeightOnExactPixels)
{
    // Sources over destinations: half-transparent over opaque, opaque over
    // quarter-opaque, fully transparent over opaque.
    const std::uint32_t sources[3] = {0x80C86432u, 0xFF0A14F0u, 0x00FFFFFFu};
    const std::uint32_t dests[3] = {0xFF1E3C5Au, 0x40C8C8C8u, 0xFF102030u};
    struct Case {
        int mode;
        float weight;
        std::uint32_t expected[3];
    };
    // Worked row: BlitAdd at weight 1 on the first pair adds 0x1E+0xC8=0xE6, 0x3C+0x64=0xA0 and
    // 0x5A+0x32=0x8C, giving 0xFFE6A08C; on the third pair each sum passes 0xFF and saturates to
    // white. BlitCopy at weight 1 reproduces each source, alpha included, while the alpha modes
    // leave the third, fully transparent pair's destination as it was.
    const Case cases[] = {
        {BlitCopy, 1.0f, {0x80C86432, 0xFF0A14F0, 0x00FFFFFF}},
        {BlitCopy, 0.5f, {0xBF735046, 0x9F696EDC, 0x7F878F97}},
        {BlitCopy, 0.25f, {0xDF494650, 0x70989BD2, 0xBF4C5864}},
        {BlitCopyAlpha, 1.0f, {0xBF745145, 0xFF0A14F0, 0xFF102030}},
        {BlitCopyAlpha, 0.5f, {0xDF494650, 0xA0696EDC, 0xFF102030}},
        {BlitCopyAlpha, 0.25f, {0xEF344155, 0x70989BD2, 0xFF102030}},
        {BlitAddAlpha, 1.0f, {0xFF826E73, 0xFFD2DCFF, 0xFF102030}},
        {BlitAddAlpha, 0.5f, {0xFF505566, 0xBFCDD2FF, 0xFF102030}},
        {BlitAddAlpha, 0.25f, {0xFF374860, 0x7FCACDFF, 0xFF102030}},
        {BlitDodgeAlpha, 1.0f, {0xFF314A63, 0x40D0D8FF, 0xFF102030}},
        {BlitDodgeAlpha, 0.5f, {0xFF25425E, 0x40CBD0FF, 0xFF102030}},
        {BlitDodgeAlpha, 0.25f, {0xFF213E5C, 0x40C9CBFF, 0xFF102030}},
        // Add and dodge without the alpha flag take every source as opaque.
        {BlitAdd, 1.0f, {0xFFE6A08C, 0xFFD2DCFF, 0xFFFFFFFF}},
        {BlitAdd, 0.5f, {0xFF826E73, 0xBFCDD2FF, 0xFF8F9FAF}},
        {BlitAdd, 0.25f, {0xFF505566, 0x7FCACDFF, 0xFF4F5F6F}},
        {BlitDodge, 1.0f, {0xFF89626F, 0x40D0D8FF, 0xFFFFFFFF}},
        {BlitDodge, 0.5f, {0xFF314A63, 0x40CBD0FF, 0xFF1F3F5F}},
        {BlitDodge, 0.25f, {0xFF25425E, 0x40C9CBFF, 0xFF152A3F}},
    };
    // Fresh images for each case, since Blit writes into dest.
    for (const Case& c : cases) {
        auto dest = MakeImage(3, 1, {dests[0], dests[1], dests[2]});
        auto source = MakeImage(3, 1, {sources[0], sources[1], sources[2]});
        Blit(dest.get(), source.get(), 0, 0, 0, 0, 3, 1, c.weight, c.mode);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(At(dest.get(), i, 0), c.expected[i])
                << std::hex << "mode 0x" << c.mode << " weight " << c.weight << " pixel " << i;
        }
    }
}

TEST(Blit, OpaqueReplacesAndTransparentLeavesEveryDestination)
{
    // Opaque black and white, fully transparent and half-transparent destinations.
    const std::uint32_t dests[] = {0xFF000000u, 0xFFFFFFFFu, 0x00000000u, 0x80123456u};
    for (const std::uint32_t d : dests) {
        auto dest = MakeImage(2, 1, {d, d});
        auto source = MakeImage(2, 1, {0xFF3C7DB4u, 0x00FFFFFFu});
        Blit(dest.get(), source.get(), 0, 0, 0, 0, 2, 1, 1.0f, BlitCopyAlpha);
        // Only the colour bytes are checked here, since the resulting alpha over a non-opaque
        // destination is not pinned by this test.
        EXPECT_EQ(At(dest.get(), 0, 0) & 0xFFFFFF, 0x3C7DB4u) << std::hex << d;
        // A transparent source must leave all four bytes, alpha included.
        EXPECT_EQ(At(dest.get(), 1, 0), d) << std::hex << d;
    }
}

TEST(Blit, WeightZeroOrUnusableDrawsNothing)
{
    // Zero, negative, NaN and a weight as small as 0.001 all leave the destination untouched.
    for (const float w : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(), 0.001f}) {
        auto dest = MakeFilled(2, 2, 0xFF102030u);
        auto source = MakeFilled(2, 2, 0xFFFFFFFFu);
        Blit(dest.get(), source.get(), 0, 0, 0, 0, 2, 2, w, BlitCopy);
        EXPECT_EQ(At(dest.get(), 1, 1), 0xFF102030u) << w;
    }
    // Above 1 counts as 1.
    auto dest = MakeFilled(1, 1, 0xFF102030u);
    auto source = MakeFilled(1, 1, 0xFFAABBCCu);
    // Weight 7.5 acts as 1, so an opaque source replaces the pixel exactly.
    Blit(dest.get(), source.get(), 0, 0, 0, 0, 1, 1, 7.5f, BlitCopyAlpha);
    EXPECT_EQ(At(dest.get(), 0, 0), 0xFFAABBCCu);
    // A null destination or source must return without touching anything; the test passes by not
    // crashing.
    Blit(nullptr, source.get(), 0, 0, 0, 0, 1, 1, 1.0f, BlitCopy);
    Blit(dest.get(), nullptr, 0, 0, 0, 0, 1, 1, 1.0f, BlitCopy);
}

TEST(Blit, ClipsAtEveryEdge)
{
    // A 4 x 4 source whose pixel (x, y) holds 0xFF000000 | y << 8 | x, into a
    // 5 x 5 destination of zeros. Each case lists the destination rectangle that
    // must change and the source pixel that lands at its top-left corner.
    struct Case {
        const char* what;
        int destX, destY, srcX, srcY, w, h;
        IRectangle changed;
        int firstX, firstY;
    };
    // Worked case: "negative dest x" places the source at x -2, so source columns 0 and 1 fall off
    // the left and destination columns 0 and 1 receive source columns 2 and 3.
    const Case cases[] = {
        {"inside", 1, 1, 0, 0, 4, 4, {1, 1, 5, 5}, 0, 0},
        {"negative dest x", -2, 0, 0, 0, 4, 4, {0, 0, 2, 4}, 2, 0},
        {"negative dest y", 0, -3, 0, 0, 4, 4, {0, 0, 4, 1}, 0, 3},
        {"beyond right", 3, 0, 0, 0, 4, 4, {3, 0, 5, 4}, 0, 0},
        {"beyond bottom", 0, 4, 0, 0, 4, 4, {0, 4, 4, 5}, 0, 0},
        {"negative source offset", 0, 0, -1, -2, 4, 4, {1, 2, 4, 4}, 0, 0},
        {"source cut to its width", 0, 0, 2, 1, 10, 10, {0, 0, 2, 3}, 2, 1},
        {"fully outside", 5, 0, 0, 0, 4, 4, {}, 0, 0},
        {"far negative", INT32_MIN, INT32_MIN, 0, 0, 4, 4, {}, 0, 0},
        {"huge size", 0, 0, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, {}, 0, 0},
        {"negative size", 0, 0, 0, 0, -3, 2, {}, 0, 0},
    };
    Pixels values;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) values.push_back(0xFF000000u | static_cast<std::uint32_t>(y << 8 | x));
    for (const Case& c : cases) {
        auto dest = MakeFilled(5, 5, 0);
        auto source = MakeImage(4, 4, values);
        // The source is opaque, so both modes must give identical results.
        for (const int mode : {BlitCopy, BlitCopyAlpha}) {
            std::fill(dest->Pixels(), dest->Pixels() + 25, 0u);
            Blit(dest.get(), source.get(), c.destX, c.destY, c.srcX, c.srcY, c.w, c.h, 1.0f, mode);
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 5; ++x) {
                    const bool inside =
                        x >= c.changed.left && x < c.changed.right && y >= c.changed.top && y < c.changed.bottom;
                    // The expected pixel is the first source pixel moved by the offset into the
                    // changed rectangle; for "negative source offset", destination (1, 2) holds
                    // source (0, 0).
                    const std::uint32_t expected =
                        inside ? 0xFF000000u | static_cast<std::uint32_t>((c.firstY + y - c.changed.top) << 8 |
                                                                          (c.firstX + x - c.changed.left))
                               : 0u;
                    EXPECT_EQ(At(dest.get(), x, y), expected) << c.what << " mode " << mode << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(Blit, BlendMethodsMapToModes)
{
    const IBlendSpec alpha{BlendAlpha, 0.25f}, copy{BlendCopy, 0.5f}, add{BlendAdd, 1.0f}, dodge{BlendDodge, 1.0f},
        unknown{17, 1.0f};
    // Without a spec, Blit uses alpha blending at full weight.
    EXPECT_EQ(BlitSettingFor(nullptr).mode, BlitCopyAlpha);
    EXPECT_EQ(BlitSettingFor(nullptr).weight, 1.0f);
    // Modes are compared as raw numbers: bit 16 is the alpha flag, and the low bits pick copy 0,
    // add 1 or dodge 2.
    EXPECT_EQ(BlitSettingFor(&alpha).mode, 0x10000);
    EXPECT_EQ(BlitSettingFor(&alpha).weight, 0.25f);
    EXPECT_EQ(BlitSettingFor(&copy).mode, 0);
    EXPECT_EQ(BlitSettingFor(&add).mode, 0x10001);
    EXPECT_EQ(BlitSettingFor(&dodge).mode, 0x10002);
    // An unknown method number such as 17 falls back to alpha blending.
    EXPECT_EQ(BlitSettingFor(&unknown).mode, 0x10000);
    // Point and arc drawing use the modes without the alpha flag.
    EXPECT_EQ(OpaqueBlitSettingFor(&alpha).mode, 0);
    EXPECT_EQ(OpaqueBlitSettingFor(&add).mode, 1);
    EXPECT_EQ(OpaqueBlitSettingFor(&dodge).mode, 2);
}

TEST(Blit, HonoursBottomUpSurfaces)
{
    // A surface storing its rows bottom-up: row 0 is the last one in memory.
    class Flipped : public IMemorySurface {
    public:
        Flipped() : IMemorySurface(1, 2) {}
        bool IsFlipped() const override { return true; }
    };
    Flipped dest;
    auto source = MakeImage(1, 2, {0xFF000001u, 0xFF000002u});
    // Source row 0 must land in the destination's last memory row.
    Blit(&dest, source.get(), 0, 0, 0, 0, 1, 2, 0.75f, BlitCopy);
    // 0.75: c = 192, k = 64: d = s + (0 - s) * 64 / 256.
    EXPECT_EQ(dest.Pixels()[1], 0xC0000001u);
    EXPECT_EQ(dest.Pixels()[0], 0xC0000002u);
}
