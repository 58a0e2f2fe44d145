/*
 * Checks the byte buffer, the bounded text copy and the owning pointer list through their public
 * calls only. The buffer tests pin its exact growth arithmetic, its little-endian layout of 32-bit
 * integers and doubles, and the position each put and get returns. They also check that every
 * rejected size or out-of-range read leaves size, capacity, storage address and contents as they
 * were. The text tests check truncation and termination against a field prefilled with '#', and
 * the list tests log destructor calls to see deletion order.
 */
#include "IByteBuffer.h"
#include "IOwnedList.h"
#include "ITextCopy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Copies only the live bytes so a whole buffer compares with one EXPECT_EQ; an empty buffer
// returns early, since its Data() is null (see StartsEmpty).
std::vector<std::uint8_t> Bytes(const IByteBuffer& b)
{
    if (b.Size() == 0) return {};
    return std::vector<std::uint8_t>(b.Data(), b.Data() + b.Size());
}

// A buffer whose size sits at the largest capacity the growth rule can reach
// below 2 GiB, so the next put cannot grow it. The storage is reserved but never
// touched. Returns false when the machine cannot reserve that much.
bool FillToCeiling(IByteBuffer& b)
{
    // With the largest growth step the capacity becomes 2^31 - 4096 - 96.
    const std::int32_t reach = INT32_MAX - 4194304 - 96 - 4096;
    // The first resize reserves storage by the growth rule; the second takes the size up to
    // exactly that capacity without reallocating, so no spare room is left for the next put.
    if (!b.Resize(reach)) return false;
    const std::int32_t top = b.Capacity();
    return b.Resize(top) != nullptr && b.Size() == top;
}

} // namespace

TEST(ByteBuffer, StartsEmpty)
{
    IByteBuffer b;
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.Capacity(), 0);
    EXPECT_EQ(b.Data(), nullptr);
}

TEST(ByteBuffer, GrowthFollowsPageRule)
{
    // Allocations are 96 bytes short of whole pages, growing by half the size
    // (at least one page, at most 4 MiB).
    struct Case {
        std::int32_t size;
        std::int32_t capacity;
    };
    // Every row fits this rule: take size + step + 96, with step half the size clamped to
    // 4096..4194304, round down to whole 4096-byte pages, then subtract 96. For 100000: 100000 +
    // 50000 + 96 = 150096 holds 36 pages, 147456, less 96 is 147360. For 1: 1 + 4096 + 96 = 4193
    // holds one page, so 4000.
    const Case cases[] = {
        {1, 4000},        {4, 4000},          {3999, 4000},      {4000, 8096},
        {4008, 8096},     {8095, 8096},       {8096, 12192},     {100000, 147360},
        {20000000, 24190880},
    };
    for (const Case& c : cases) {
        IByteBuffer b;
        ASSERT_NE(b.Resize(c.size), nullptr) << c.size;
        EXPECT_EQ(b.Size(), c.size);
        EXPECT_EQ(b.Capacity(), c.capacity) << "size " << c.size;
    }
}

TEST(ByteBuffer, PutsGrowOneStepAtATime)
{
    IByteBuffer b;
    // A put returns the new size, which is also the read position just past the value; the first
    // put allocates the one-page capacity of 4000.
    EXPECT_EQ(b.PutInt32(7), 4);
    EXPECT_EQ(b.Capacity(), 4000);
    for (int i = 1; i < 1000; ++i) b.PutInt32(i); // exactly 4000 bytes
    EXPECT_EQ(b.Size(), 4000);
    EXPECT_EQ(b.Capacity(), 4000);
    // The 1000 ints fill the first capacity exactly, so this double needs 4008 bytes and causes
    // one growth: 4008 + 4096 + 96 rounds down to two pages, 8096.
    EXPECT_EQ(b.PutDouble(1.0), 4008);
    EXPECT_EQ(b.Capacity(), 8096);
    // Growth kept what was there.
    std::int32_t v = -1;
    // A get returns the position after the value it read, so consecutive gets can walk the buffer.
    EXPECT_EQ(b.GetInt32(0, v), 4);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(b.GetInt32(3996, v), 4000);
    EXPECT_EQ(v, 999);
    double d = 0;
    EXPECT_EQ(b.GetDouble(4000, d), 4008);
    EXPECT_EQ(d, 1.0);
}

TEST(ByteBuffer, ValuesAreStoredLittleEndian)
{
    IByteBuffer b;
    b.PutInt32(0x01020304);
    b.PutInt32(-2);
    b.PutDouble(1.0);
    b.PutDouble(-0.5);
    // Two's complement puts -2 as FE FF FF FF; the doubles are IEEE 754 bit patterns written low
    // byte first.
    const std::vector<std::uint8_t> expected = {
        0x04, 0x03, 0x02, 0x01,                          //
        0xFE, 0xFF, 0xFF, 0xFF,                          //
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,  // 1.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0xBF,  // -0.5
    };
    EXPECT_EQ(Bytes(b), expected);
}

TEST(ByteBuffer, DoublesRoundTripBitExact)
{
    // Negative zero, a subnormal, infinity and NaN are included because comparing doubles with ==
    // would miss a lost sign (0.0 == -0.0) and could never match NaN, so the raw 64-bit patterns
    // are compared instead.
    const double values[] = {0.0, -0.0, 0.1, -1e308, 4.9e-324, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    IByteBuffer b;
    for (double v : values) b.PutDouble(v);
    std::int32_t pos = 0;
    for (double v : values) {
        double out = 0;
        pos = b.GetDouble(pos, out);
        ASSERT_GT(pos, 0);
        std::uint64_t a, c;
        std::memcpy(&a, &v, 8);
        std::memcpy(&c, &out, 8);
        EXPECT_EQ(a, c);
    }
    // The returned positions chain through all seven values and must end exactly at Size(), 7 * 8
    // = 56.
    EXPECT_EQ(pos, b.Size());
}

TEST(ByteBuffer, ReadsOutsideTheDataFailWithoutReading)
{
    IByteBuffer b;
    double out = 42.0;
    EXPECT_EQ(b.GetDouble(0, out), -1); // empty
    b.PutDouble(1.5);
    b.PutDouble(2.5);
    EXPECT_EQ(b.GetDouble(b.Size() - 8, out), b.Size());
    EXPECT_EQ(out, 2.5);
    out = 42.0;
    // Positions one byte short of a whole double, at the end, negative, and near INT32_MAX where
    // pos + 8 would pass the int32 range; each must return -1 and leave out at 42.0.
    const std::int32_t bad[] = {b.Size() - 7, b.Size(), -1, -8, INT32_MIN, INT32_MAX, INT32_MAX - 7};
    for (std::int32_t pos : bad) {
        EXPECT_EQ(b.GetDouble(pos, out), -1) << pos;
        EXPECT_EQ(out, 42.0) << pos;
    }
    std::int32_t i = 9;
    EXPECT_EQ(b.GetInt32(b.Size() - 3, i), -1);
    EXPECT_EQ(b.GetInt32(-4, i), -1);
    EXPECT_EQ(i, 9);
}

TEST(ByteBuffer, ClearKeepsModestStorageAndDropsLargeStorage)
{
    IByteBuffer small;
    // 4008 bytes gives capacity 8096 by the page rule; Clear keeps that storage, so the next put
    // writes into the same address.
    small.Resize(4008);
    ASSERT_EQ(small.Capacity(), 8096);
    const std::uint8_t* storage = small.Data();
    small.Clear();
    EXPECT_EQ(small.Size(), 0);
    EXPECT_EQ(small.Capacity(), 8096);
    small.PutInt32(1);
    EXPECT_EQ(small.Data(), storage);

    IByteBuffer large;
    large.Resize(20000);
    // The test only relies on storage above 16384 bytes being released by Clear, which falls back
    // to the one-page capacity of 4000.
    ASSERT_GT(large.Capacity(), 16384);
    large.Clear();
    EXPECT_EQ(large.Size(), 0);
    EXPECT_EQ(large.Capacity(), 4000);
}

TEST(ByteBuffer, ShrinkOnlyWhenAllowedAndWorthIt)
{
    struct Case {
        std::int32_t to;
        bool allowShrink;
        std::int32_t capacity;
    };
    // Start: size 100000, capacity 147360.
    const Case cases[] = {
        {100, false, 147360},  // shrinking not allowed
        {100, true, 4000},     // small enough: reallocated
        {80000, true, 147360}, // not below half the capacity
        {100000, true, 147360},
    };
    for (const Case& c : cases) {
        IByteBuffer b;
        b.Resize(100000);
        ASSERT_EQ(b.Capacity(), 147360);
        // The first 100 bytes are marked so each case can check that a resize, including one that
        // reallocates, keeps the prefix that stays inside the size.
        for (int k = 0; k < 100; ++k) b.Data()[k] = static_cast<std::uint8_t>(k + 1);
        b.Resize(c.to, c.allowShrink);
        EXPECT_EQ(b.Size(), c.to);
        EXPECT_EQ(b.Capacity(), c.capacity) << c.to << (c.allowShrink ? " shrink" : "");
        for (int k = 0; k < 100; ++k) ASSERT_EQ(b.Data()[k], k + 1);
    }
}

TEST(ByteBuffer, ResizeToZeroReturnsNoStorage)
{
    IByteBuffer b;
    b.PutInt32(1);
    EXPECT_EQ(b.Resize(0), nullptr);
    EXPECT_EQ(b.Size(), 0);
}

TEST(ByteBuffer, ResizeZeroFilledZeroesOnlyTheNewTail)
{
    IByteBuffer b;
    for (int k = 0; k < 4; ++k) b.PutInt32(0x11111111 * (k + 1));
    b.Resize(8); // the old bytes 8..15 are still in the storage
    // Returns the old size, 8, where the zeroed tail starts; the stale 0x33 and 0x44 bytes still
    // in storage would show if the tail were not cleared.
    EXPECT_EQ(b.ResizeZeroFilled(16), 8);
    ASSERT_EQ(b.Size(), 16);
    const std::vector<std::uint8_t> expected = {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22,
                                                0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(b), expected);

    // Shrinking also returns the old size and zeroes nothing.
    EXPECT_EQ(b.ResizeZeroFilled(4), 16);
    EXPECT_EQ(b.Size(), 4);
    EXPECT_EQ(b.ResizeZeroFilled(0), 4);
    EXPECT_EQ(b.Size(), 0);
}

TEST(ByteBuffer, ImpossibleSizesFailAndLeaveTheBufferAlone)
{
    // The last two sizes are positive and fit in an int32 but lie above the largest capacity the
    // growth rule can reach below 2 GiB.
    const std::int32_t sizes[] = {-1, -4096, INT32_MIN, INT32_MAX, INT32_MAX - 8, INT32_MAX - 4190000};
    for (std::int32_t size : sizes) {
        IByteBuffer b;
        b.PutDouble(3.25);
        const std::uint8_t* storage = b.Data();
        const std::int32_t capacity = b.Capacity();

        // Each resize form reports failure its own way: null for Resize, -1 for ResizeZeroFilled.
        EXPECT_EQ(b.Resize(size), nullptr) << size;
        EXPECT_EQ(b.Resize(size, true), nullptr) << size;
        EXPECT_EQ(b.ResizeZeroFilled(size), -1) << size;

        EXPECT_EQ(b.Size(), 8) << size;
        EXPECT_EQ(b.Capacity(), capacity) << size;
        EXPECT_EQ(b.Data(), storage) << size;
        double v = 0;
        EXPECT_EQ(b.GetDouble(0, v), 8);
        EXPECT_EQ(v, 3.25);
    }
}

TEST(ByteBuffer, PutIntoAFullBufferChangesNothing)
{
    IByteBuffer b;
    // Skipped rather than failed, since a machine may be unable to reserve about 2 GiB.
    if (!FillToCeiling(b)) GTEST_SKIP() << "cannot reserve 2 GiB here";
    const std::int32_t size = b.Size();
    const std::uint8_t* storage = b.Data();
    // With no room left, a put returns the unchanged size instead of a larger position, and the
    // storage stays where it was.
    EXPECT_EQ(b.PutDouble(1.0), size);
    EXPECT_EQ(b.PutInt32(1), size);
    EXPECT_EQ(b.Size(), size);
    EXPECT_EQ(b.Data(), storage);
}

TEST(TextCopy, CopiesAreBoundedAndTerminated)
{
    struct Case {
        const char* source;
        std::size_t capacity;
        const char* expected;
    };
    // The capacity counts the terminator, so 8 fits 7 characters; a null source copies as empty
    // text, and capacity 1 leaves room for the terminator only.
    const Case cases[] = {
        {"Level", 8, "Level"},  {"Level12", 8, "Level12"}, {"Level123", 8, "Level12"},
        {"a much longer text", 8, "a much "}, {"", 8, ""}, {nullptr, 8, ""}, {"abc", 1, ""},
    };
    for (const Case& c : cases) {
        char field[16];
        std::memset(field, '#', sizeof field);
        CopyText(field, c.capacity, c.source);
        EXPECT_STREQ(field, c.expected) << (c.source ? c.source : "(null)");
        // Bytes at and past the capacity keep the '#' fill, so the copy never writes beyond the
        // capacity it was given.
        for (std::size_t k = c.capacity; k < sizeof field; ++k) EXPECT_EQ(field[k], '#') << "byte " << k;
    }
    char untouched[4] = {'#', '#', '#', '#'};
    // Capacity 0 has no room even for a terminator, so nothing at all is written.
    CopyText(untouched, 0, "abc");
    EXPECT_EQ(untouched[0], '#');
}

TEST(TextCopy, FixedFieldOverloadUsesTheFieldSize)
{
    char field[6];
    // This overload takes the capacity from the array type: 6 gives five characters plus the
    // terminator.
    CopyText(field, "Overdrive");
    EXPECT_STREQ(field, "Overd");
}

namespace {
struct Tracked {
    // Records its id when destroyed, so a test can see when and in what order the list deletes
    // what it owns.
    Tracked(int i, std::vector<int>& log) : id(i), deleted(log) {}
    ~Tracked() { deleted.push_back(id); }
    int id;
    std::vector<int>& deleted;
};
} // namespace

TEST(OwnedList, HoldsItemsInOrderAndDeletesFromTheLast)
{
    std::vector<int> deleted;
    {
        IOwnedList<Tracked> list;
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(list.Add(new Tracked(i, deleted)));
        EXPECT_EQ(list.Count(), 5);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(list.Get(i)->id, i);
        // Indexes outside 0..Count()-1 give null.
        EXPECT_EQ(list.Get(-1), nullptr);
        EXPECT_EQ(list.Get(5), nullptr);
    }
    // Leaving the inner scope destroys the list, which deletes its items from the last to the
    // first.
    EXPECT_EQ(deleted, (std::vector<int>{4, 3, 2, 1, 0}));
}

TEST(OwnedList, ManyItemsSurviveGrowth)
{
    std::vector<int> deleted;
    IOwnedList<Tracked> list;
    // 2000 items make the list regrow several times; the items must keep their order, and
    // DeleteAll empties the list, also deleting from the last.
    for (int i = 0; i < 2000; ++i) list.Add(new Tracked(i, deleted)); // several reallocations
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(list.Get(i)->id, i);
    list.DeleteAll();
    EXPECT_EQ(list.Count(), 0);
    ASSERT_EQ(deleted.size(), 2000u);
    EXPECT_EQ(deleted.front(), 1999);
    EXPECT_EQ(deleted.back(), 0);
}
