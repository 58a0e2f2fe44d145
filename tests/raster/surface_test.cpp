#include "CreateDrawingSurface.h"
#include "IMemorySurface.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

TEST(MemorySurface, ConstructionAllocatesExactlyAndZeroed)
{
    IMemorySurface s(3, 2);
    EXPECT_EQ(s.Width(), 3);
    EXPECT_EQ(s.Height(), 2);
    EXPECT_EQ(s.RowSpan(), 3);
    EXPECT_EQ(s.Capacity(), 24u);
    EXPECT_FALSE(s.IsFlipped());
    EXPECT_EQ(s.DeviceContext(), nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.Pixels()[i], 0u);
}

TEST(MemorySurface, SizesWithoutPixelsGiveAnEmptySurface)
{
    // Zero, negative (including both negative, whose product is positive) and
    // sizes beyond int pixel offsets.
    const int sizes[][2] = {{0, 0}, {0, 5}, {5, 0}, {-4, 4}, {-10, -10}, {INT_MAX, INT_MAX}, {65536, 65536}};
    for (const auto& size : sizes) {
        IMemorySurface s(size[0], size[1]);
        EXPECT_EQ(s.Width(), 0) << size[0] << "x" << size[1];
        EXPECT_EQ(s.Height(), 0);
        EXPECT_EQ(s.Pixels(), nullptr);
        IMemorySurface r(2, 2);
        EXPECT_TRUE(r.Resize(size[0], size[1]));
        EXPECT_EQ(r.Width(), 0);
        EXPECT_EQ(r.Height(), 0);
        EXPECT_EQ(r.Pixels(), nullptr);
        EXPECT_EQ(r.Capacity(), 0u);
    }
}

TEST(MemorySurface, GrowingReservesAQuarterMoreAndShrinkingKeepsTheBuffer)
{
    IMemorySurface s(10, 10);
    EXPECT_EQ(s.Capacity(), 400u);
    EXPECT_FALSE(s.Resize(10, 10));

    ASSERT_TRUE(s.Resize(20, 20));
    EXPECT_EQ(s.Capacity(), 2000u);
    EXPECT_EQ(s.RowSpan(), 20);
    s.Pixels()[399] = 0x12345678u; // the whole new size is usable

    ASSERT_TRUE(s.Resize(10, 10));
    EXPECT_EQ(s.Capacity(), 2000u);
    EXPECT_EQ(s.Width(), 10);
    // 22 x 22 x 4 = 1936 still fits.
    ASSERT_TRUE(s.Resize(22, 22));
    EXPECT_EQ(s.Capacity(), 2000u);

    // From empty the first buffer is exact.
    IMemorySurface e;
    ASSERT_TRUE(e.Resize(4, 5));
    EXPECT_EQ(e.Capacity(), 80u);
    ASSERT_TRUE(e.Resize(0, 5));
    EXPECT_EQ(e.Capacity(), 0u);
    EXPECT_EQ(e.Pixels(), nullptr);
}

TEST(DrawingSurface, HasTheRequestedSizeAndFollowsResizes)
{
    std::unique_ptr<IPixelSurface> s(CreateDrawingSurface(8, 6));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->Pixels(), nullptr);
    EXPECT_EQ(s->Width(), 8);
    EXPECT_EQ(s->Height(), 6);
    EXPECT_EQ(s->RowSpan(), 8);
    EXPECT_FALSE(s->IsFlipped());
    s->Pixels()[8 * 6 - 1] = 0xFF00FF00u;
    EXPECT_FALSE(s->Resize(8, 6));

    // Shrinking: a device bitmap is kept (its rows stay 8 pixels apart), a heap
    // image keeps its buffer but packs its rows.
    EXPECT_TRUE(s->Resize(4, 3));
    EXPECT_EQ(s->Width(), 4);
    EXPECT_EQ(s->Height(), 3);
    EXPECT_EQ(s->RowSpan(), s->DeviceContext() ? 8 : 4);
    ASSERT_NE(s->Pixels(), nullptr);

    EXPECT_TRUE(s->Resize(12, 10));
    EXPECT_EQ(s->RowSpan(), 12);
    ASSERT_NE(s->Pixels(), nullptr);
    s->Pixels()[12 * 10 - 1] = 1;

    // Nothing to allocate: no pixels and nothing drawn into afterwards.
    s->Resize(0, 7);
    EXPECT_EQ(s->Pixels(), nullptr);
    EXPECT_TRUE(s->Resize(5, 5));
    ASSERT_NE(s->Pixels(), nullptr);
    EXPECT_EQ(s->RowSpan(), 5);
}

TEST(DrawingSurface, ImpossibleSizeLeavesAnEmptySurface)
{
    std::unique_ptr<IPixelSurface> s(CreateDrawingSurface(100000, 100000));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Pixels(), nullptr);
    EXPECT_EQ(s->Width(), 0);
    EXPECT_EQ(s->Height(), 0);
}
