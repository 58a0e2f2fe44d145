/*
 * Tests for saving and loading an effect's parameter state and for its preset slots, run against a
 * TestEffect with five parameters and four slots. The state is a flat run of doubles, one per
 * parameter in index order, optionally led by an eight-byte header that StampStateHeader writes.
 * ReadStateHeader reports the version and where the doubles begin, and LoadState or
 * UnserializeParams read them back, clamping each into range and notifying every parameter. Each
 * preset slot keeps such a block together with a name and an initialized flag, and the flag
 * decides whether LoadPreset restores the block or captures the current values. The fixture
 * helpers read and write the doubles directly, so tests can check the bytes without going through
 * the effect.
 */
#include "IPresets.h"
#include "ITextCopy.h"
#include "TestEffect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Four knobs (0..3) and a two-state switch (4), set to 0.5, 0.3, 0.5, 0.5 and 1.
class StateTest : public ::testing::Test {
protected:
    // Parameters are defined in the constructor, so every test starts from the same five values.
    // Define is static, so a second effect can be set up the same way.
    StateTest() : fx(EffectSetup()) { Define(fx); }

    static TestEffectSetup EffectSetup()
    {
        TestEffectSetup s;
        // Five parameters make a state block of 5 * 8 = 40 bytes, and four slots bound the preset
        // tests.
        s.parameters = 5;
        s.presets = 4;
        return s;
    }
    static void Define(IEffectBase& e)
    {
        e.Parameter(0)->DefineContinuous("Level", 0.5, 0.0, 1.0, 0.001, "");
        e.Parameter(1)->DefineContinuous("Drive", 0.3, 0.0, 1.0, 0.001, "");
        e.Parameter(2)->DefineContinuous("Low", 0.5, 0.0, 1.0, 0.001, "");
        e.Parameter(3)->DefineContinuous("High", 0.5, 0.0, 1.0, 0.001, "");
        e.Parameter(4)->DefineEnumerated("Channel", 1, 2);
    }

    std::vector<double> Values() const
    {
        std::vector<double> v;
        for (int i = 0; i < fx.ParameterCount(); ++i) v.push_back(fx.Parameter(i)->value);
        return v;
    }
    // Goes through SetValue, so each value is clamped, and expects one entry per parameter.
    void SetValues(const std::vector<double>& v)
    {
        for (int i = 0; i < fx.ParameterCount(); ++i) fx.Parameter(i)->SetValue(v[static_cast<std::size_t>(i)]);
    }
    // Reads doubles starting at position from until GetDouble returns a position that is not
    // positive, which the loop takes as the end of the data.
    static std::vector<double> Doubles(const IByteBuffer& b, std::int32_t from = 0)
    {
        std::vector<double> v;
        double d = 0;
        for (std::int32_t pos = from; (pos = b.GetDouble(pos, d)) > 0;) v.push_back(d);
        return v;
    }
    static void PutAll(IByteBuffer& b, const std::vector<double>& v)
    {
        for (double d : v) b.PutDouble(d);
    }

    TestEffect fx;
};

} // namespace

TEST_F(StateTest, SaveStateWritesOneDoublePerParameter)
{
    IByteBuffer chunk;
    // The header goes in first, and SaveState appends the 40-byte block after its 8 bytes, giving
    // 48.
    StampStateHeader(chunk);
    ASSERT_TRUE(fx.SaveState(chunk));
    ASSERT_EQ(chunk.Size(), 48);
    const std::uint8_t header[] = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(std::memcmp(chunk.Data(), header, 8), 0);
    EXPECT_EQ(Doubles(chunk, 8), (std::vector<double>{0.5, 0.3, 0.5, 0.5, 1.0}));
}

TEST_F(StateTest, SerializeAppendsToWhatIsThere)
{
    IByteBuffer b;
    // SerializeParams appends rather than replaces, so after a 4-byte int and two calls the size
    // is 4 + 2 * 40.
    b.PutInt32(99);
    ASSERT_TRUE(fx.SerializeParams(b));
    ASSERT_TRUE(fx.SerializeParams(b));
    EXPECT_EQ(b.Size(), 4 + 2 * 40);
}

TEST(State, SerializeWithoutParametersWritesNothing)
{
    TestEffect fx;
    IByteBuffer b;
    // With no parameters there is nothing to write, and the call still reports success.
    EXPECT_TRUE(fx.SerializeParams(b));
    EXPECT_EQ(b.Size(), 0);
}

TEST_F(StateTest, SerializeReportsABufferThatCannotGrow)
{
    // Sized to the largest capacity the growth rule reaches below 2 GiB: the
    // next put fails. The storage is reserved, never touched.
    IByteBuffer b;
    // The test is skipped rather than failed when the allocation is refused. Resizing to Capacity
    // fills the buffer, so the next put has to grow it.
    if (!b.Resize(INT32_MAX - 4194304 - 96 - 4096) || !b.Resize(b.Capacity())) GTEST_SKIP() << "no 2 GiB here";
    const std::int32_t size = b.Size();
    // Both calls fail and leave the size unchanged, so a failed save does not alter the buffer.
    EXPECT_FALSE(fx.SerializeParams(b));
    EXPECT_FALSE(fx.SaveState(b));
    EXPECT_EQ(b.Size(), size);
}

TEST_F(StateTest, ChunkRoundTripRestoresValues)
{
    IByteBuffer chunk;
    StampStateHeader(chunk);
    // These values differ from the defaults and are then overwritten, so only a working load can
    // bring them back.
    SetValues({0.1, 0.9, 0.0, 1.0, 0.0});
    ASSERT_TRUE(fx.SaveState(chunk));
    SetValues({0.5, 0.5, 0.5, 0.5, 1.0});

    std::int32_t start = 0;
    // ReadStateHeader moves start past the header to 8. LoadState returns the position after the
    // last double, 48, and notifies every parameter in index order.
    EXPECT_EQ(ReadStateHeader(chunk, start), StateVersion);
    EXPECT_EQ(fx.LoadState(chunk, start), 48);
    EXPECT_EQ(Values(), (std::vector<double>{0.1, 0.9, 0.0, 1.0, 0.0}));
    EXPECT_EQ(fx.changed, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(StateTest, ChunkWithoutHeaderIsReadAsABareBlock)
{
    IByteBuffer block;
    PutAll(block, {0.2, 0.4, 0.6, 0.8, 0.0});
    // The -5 is overwritten: with no header, the block begins at 0 and the version reads as 0.
    std::int32_t start = -5;
    EXPECT_EQ(ReadStateHeader(block, start), 0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(fx.LoadState(block, start), 40);
    EXPECT_EQ(Values(), (std::vector<double>{0.2, 0.4, 0.6, 0.8, 0.0}));
}

TEST_F(StateTest, ShortBlockSetsWhatItHoldsAndZeroesTheNext)
{
    struct Case {
        const char* what;
        int fullValues;   // whole doubles in the block
        int strayBytes;   // bytes of a cut-off double after them
        std::vector<double> expected;
    };
    // Start values 0.9, 0.9, 0.9, 0.9, 1.
    const Case cases[] = {
        {"44-byte chunk", 4, 4, {0.1, 0.2, 0.3, 0.4, 0.0}},
        {"three and a half", 3, 4, {0.1, 0.2, 0.3, 0.0, 1.0}}, // later parameters keep their values
        {"empty", 0, 0, {0.0, 0.9, 0.9, 0.9, 1.0}},
    };
    // A short block sets each parameter it fully holds, and the parameter where the data ends is
    // set to 0, clamped into its range. LoadState still returns -1 and notifies every parameter.
    for (const Case& c : cases) {
        SetValues({0.9, 0.9, 0.9, 0.9, 1.0});
        fx.changed.clear();
        IByteBuffer chunk;
        StampStateHeader(chunk);
        const double source[] = {0.1, 0.2, 0.3, 0.4, 0.5};
        for (int i = 0; i < c.fullValues; ++i) chunk.PutDouble(source[i]);
        // ResizeZeroFilled appends the stray bytes as zeros, too few to form a double.
        if (c.strayBytes) chunk.ResizeZeroFilled(chunk.Size() + c.strayBytes);
        std::int32_t start = 0;
        ReadStateHeader(chunk, start);
        EXPECT_EQ(fx.LoadState(chunk, start), -1) << c.what;
        EXPECT_EQ(Values(), c.expected) << c.what;
        EXPECT_EQ(fx.changed, (std::vector<int>{0, 1, 2, 3, 4})) << c.what;
    }
}

TEST_F(StateTest, ValueWhereTheDataRunsOutIsClampedIntoItsRange)
{
    // Parameter 1 is redefined on 20..20000, so the zero set where the data runs out shows up
    // clamped to 20.
    fx.Parameter(1)->DefineContinuous("Freq", 1000.0, 20.0, 20000.0, 1.0, "Hz");
    IByteBuffer block;
    block.PutDouble(0.7);
    // One double for five parameters gives parameter 0 the value 0.7 and parameter 1 the value 0
    // clamped to 20, and the call returns -1.
    EXPECT_EQ(fx.UnserializeParams(block, 0), -1);
    EXPECT_EQ(fx.Parameter(0)->value, 0.7);
    EXPECT_EQ(fx.Parameter(1)->value, 20.0);
}

TEST_F(StateTest, TruncatedHeaderChangesNoValue)
{
    // The magic alone, or the magic plus three stray bytes, is too short to hold a version, so
    // ReadStateHeader sets start to -1.
    for (int extra : {0, 3}) {
        IByteBuffer chunk;
        chunk.PutInt32(StateVersionMagic);
        if (extra) chunk.ResizeZeroFilled(4 + extra);
        std::int32_t start = 0;
        ReadStateHeader(chunk, start);
        ASSERT_EQ(start, -1);
        SetValues({0.9, 0.8, 0.7, 0.6, 0.0});
        fx.changed.clear();
        // From start -1, LoadState changes no value, unlike a short block, yet it still notifies
        // every parameter.
        EXPECT_EQ(fx.LoadState(chunk, start), -1);
        EXPECT_EQ(Values(), (std::vector<double>{0.9, 0.8, 0.7, 0.6, 0.0}));
        EXPECT_EQ(fx.changed, (std::vector<int>{0, 1, 2, 3, 4})) << "every parameter is still notified";
    }
}

TEST_F(StateTest, LoadedValuesAreClampedButNotRounded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    IByteBuffer block;
    // Loaded values pass through the same clamp as SetValue: 7.5 becomes 1, -3 becomes 0, NaN
    // becomes 0, infinity becomes 1, and 0.4 on the switch stays 0.4.
    PutAll(block, {7.5, -3.0, nan, inf, 0.4});
    EXPECT_EQ(fx.UnserializeParams(block, 0), 40);
    EXPECT_EQ(Values(), (std::vector<double>{1.0, 0.0, 0.0, 1.0, 0.4}));
}

TEST_F(StateTest, UnserializeStartsAtTheGivenPosition)
{
    IByteBuffer block;
    PutAll(block, {9.9, 0.1, 0.2, 0.3, 0.4, 0.0});
    // Start 8 skips the leading 9.9, and the return is the end position 8 + 40 = 48.
    EXPECT_EQ(fx.UnserializeParams(block, 8), 48);
    EXPECT_EQ(Values(), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.0}));
    // A start past the data reads nothing, so parameter 0 falls to 0 as the value where the data
    // runs out.
    EXPECT_EQ(fx.UnserializeParams(block, 1000), -1);
    EXPECT_EQ(fx.Parameter(0)->value, 0.0);
}

TEST_F(StateTest, NotificationsAfterLoadingRunUnderTheLock)
{
    IByteBuffer block;
    PutAll(block, {0.1, 0.2, 0.3, 0.4, 0.0});
    // The probe flag makes ParameterChanged record whether the lock is held, one entry per
    // notification.
    fx.probeLockInParameterChanged = true;
    fx.UnserializeParams(block, 0);
    fx.FinishProbes();
    EXPECT_EQ(fx.lockHeldInParameterChanged, std::vector<bool>(5, true));
}

TEST_F(StateTest, AddPresetFromValuesStoresTheValuesAsGiven)
{
    // The integer arguments are stored as doubles in the slot's block. Neither the parameters nor
    // the change list are touched.
    fx.AddPresetFromValues("Dirty", 0.5, 0.3, 0.5, 0.5, 1);
    fx.AddPresetFromValues("Odd", 7.5, -1.0, 0.25, 0.75, 3); // stored unclamped
    const IPresetSlot* first = fx.Preset(0);
    EXPECT_TRUE(first->initialized);
    EXPECT_STREQ(first->name, "Dirty");
    EXPECT_EQ(Doubles(first->state), (std::vector<double>{0.5, 0.3, 0.5, 0.5, 1.0}));
    EXPECT_STREQ(fx.Preset(1)->name, "Odd");
    EXPECT_EQ(Doubles(fx.Preset(1)->state), (std::vector<double>{7.5, -1.0, 0.25, 0.75, 3.0}));
    EXPECT_FALSE(fx.Preset(2)->initialized);
    // No parameter changed and nobody was told.
    EXPECT_EQ(Values(), (std::vector<double>{0.5, 0.3, 0.5, 0.5, 1.0}));
    EXPECT_TRUE(fx.changed.empty());
}

TEST_F(StateTest, AddPresetFromValuesWithNoFreeSlotDoesNothing)
{
    // Four presets fill every slot, so the fifth call finds no free slot and changes nothing.
    for (int i = 0; i < 4; ++i) fx.AddPresetFromValues("Full", 0.1, 0.1, 0.1, 0.1, 0);
    fx.AddPresetFromValues("Extra", 0.9, 0.9, 0.9, 0.9, 1);
    EXPECT_EQ(fx.PresetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(fx.PresetName(i), "Full");
        EXPECT_EQ(fx.Preset(i)->state.Size(), 40);
    }
}

TEST_F(StateTest, FillPresetsWithCurrentFillsTheFreeSlots)
{
    fx.AddPresetFromValues("Dirty", 0.5, 0.3, 0.5, 0.5, 1);
    SetValues({0.1, 0.2, 0.3, 0.4, 0.0});
    // Slot 0 is already in use, so only slots 1 to 3 take the current values. The request for 10
    // is capped by the number of free slots.
    fx.FillPresetsWithCurrent("Init", 10); // more than there are free slots
    EXPECT_STREQ(fx.PresetName(0), "Dirty");
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(fx.Preset(i)->initialized);
        EXPECT_STREQ(fx.PresetName(i), "Init");
        EXPECT_EQ(Doubles(fx.Preset(i)->state), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.0}));
    }
}

TEST_F(StateTest, FillPresetsWithCurrentWithoutNameCallsThemDefault)
{
    // A null name becomes Default. Slots left unfilled keep a placeholder name built from their
    // 1-based index.
    fx.FillPresetsWithCurrent(nullptr, 2);
    EXPECT_STREQ(fx.PresetName(0), "Default");
    EXPECT_STREQ(fx.PresetName(1), "Default");
    EXPECT_FALSE(fx.Preset(2)->initialized);
    EXPECT_STREQ(fx.PresetName(2), "- 3 -");
}

TEST(Presets, EnsureOnePresetMakesADefaultSlotOnlyWhenThereIsNone)
{
    TestEffectSetup s;
    s.parameters = 2;
    TestEffect bare(s);
    bare.Parameter(0)->DefineContinuous("a", 0.25, 0.0, 1.0, 0.01, "");
    bare.Parameter(1)->DefineContinuous("b", 0.75, 0.0, 1.0, 0.01, "");
    // With no slots at all, EnsureOnePreset adds one named Default that holds the current values,
    // 16 bytes for two parameters. GetDouble returns the position after each read.
    bare.EnsureOnePreset();
    ASSERT_EQ(bare.PresetCount(), 1);
    EXPECT_TRUE(bare.Preset(0)->initialized);
    EXPECT_STREQ(bare.PresetName(0), "Default");
    double a = 0, b = 0;
    EXPECT_EQ(bare.Preset(0)->state.GetDouble(0, a), 8);
    EXPECT_EQ(bare.Preset(0)->state.GetDouble(8, b), 16);
    EXPECT_EQ(a, 0.25);
    EXPECT_EQ(b, 0.75);
    EXPECT_EQ(bare.Preset(0)->state.Size(), 16);

    bare.EnsureOnePreset(); // already has one
    EXPECT_EQ(bare.PresetCount(), 1);

    s.presets = 2;
    TestEffect withSlots(s);
    // When slots exist, even uninitialised ones, nothing is added or filled.
    withSlots.EnsureOnePreset();
    EXPECT_EQ(withSlots.PresetCount(), 2);
    EXPECT_FALSE(withSlots.Preset(0)->initialized);
    EXPECT_STREQ(withSlots.PresetName(0), "- 1 -");
}

TEST_F(StateTest, LoadPresetRestoresAStoredSlotAndRefreshesTheEditor)
{
    fx.AddPresetFromValues("Dirty", 0.5, 0.3, 0.5, 0.5, 1);
    fx.AddPresetFromValues("Clean", 0.6, 0.0, 0.4, 0.7, 0);
    auto* editor = new FakeEditor();
    fx.AttachEditor(editor);
    // applied is cleared after attaching, so only the values sent by LoadPreset are counted.
    editor->applied.clear();

    // Loading slot 1 sets every parameter, notifies each in order, and sends each plain value to
    // the editor with isNormalized false.
    ASSERT_TRUE(fx.LoadPreset(1));
    EXPECT_EQ(fx.CurrentPresetIndex(), 1);
    EXPECT_EQ(Values(), (std::vector<double>{0.6, 0.0, 0.4, 0.7, 0.0}));
    EXPECT_EQ(fx.changed, (std::vector<int>{0, 1, 2, 3, 4}));
    ASSERT_EQ(editor->applied.size(), 5u);
    EXPECT_EQ(editor->applied[0].value, 0.6);
    EXPECT_EQ(editor->applied[3].value, 0.7);
    EXPECT_FALSE(editor->applied[3].isNormalized);
}

TEST_F(StateTest, LoadPresetOutOfRangeFails)
{
    // Negative or past-the-end indices fail and leave the current index at 0, and PresetName
    // returns an empty string for them.
    for (int index : {-1, 4, 1000}) {
        EXPECT_FALSE(fx.LoadPreset(index)) << index;
        EXPECT_EQ(fx.CurrentPresetIndex(), 0);
    }
    EXPECT_STREQ(fx.PresetName(-1), "");
    EXPECT_STREQ(fx.PresetName(4), "");
}

TEST_F(StateTest, LoadPresetOfAnEmptySlotStoresTheCurrentValues)
{
    SetValues({0.1, 0.2, 0.3, 0.4, 0.0});
    // Loading an uninitialised slot stores the current values in it under the next user preset
    // name and makes it current. No parameter changes, so nothing is notified.
    ASSERT_TRUE(fx.LoadPreset(2));
    EXPECT_EQ(fx.CurrentPresetIndex(), 2);
    EXPECT_TRUE(fx.Preset(2)->initialized);
    EXPECT_STREQ(fx.PresetName(2), "user preset 1");
    EXPECT_EQ(Doubles(fx.Preset(2)->state), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.0}));
    EXPECT_EQ(Values(), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.0}));
    EXPECT_TRUE(fx.changed.empty());

    ASSERT_TRUE(fx.LoadPreset(3));
    // The second capture counts the first user preset name, so it is numbered 2.
    EXPECT_STREQ(fx.PresetName(3), "user preset 2");

    // Going back loads what slot 2 took.
    SetValues({1.0, 1.0, 1.0, 1.0, 1.0});
    ASSERT_TRUE(fx.LoadPreset(2));
    EXPECT_EQ(Values(), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.0}));
}

TEST_F(StateTest, LoadPresetOfASlotWithAnEmptyBlockFails)
{
    fx.Parameter(0)->DefineContinuous("Freq", 1000.0, 20.0, 20000.0, 1.0, "Hz");
    // The slot is marked but holds an empty block. Loading it fails and keeps the current index,
    // yet parameter 0 still ends at 0 clamped to 20, and nothing is sent to the editor.
    fx.Preset(1)->initialized = true; // initialised, nothing stored
    auto* editor = new FakeEditor();
    fx.AttachEditor(editor);
    editor->applied.clear();

    EXPECT_FALSE(fx.LoadPreset(1));
    EXPECT_EQ(fx.CurrentPresetIndex(), 0);
    EXPECT_EQ(fx.Parameter(0)->value, 20.0);
    EXPECT_TRUE(editor->applied.empty());
}

TEST_F(StateTest, StoredButUnmarkedSlotTakesTheValuesCurrentWhenLoaded)
{
    // The host saved a bank while slot 0 was still empty: the state goes in, the
    // slot stays unmarked. Loading it later must store the values of that moment.
    fx.StoreCurrentPreset(nullptr);
    // StoreCurrentPreset writes the 40-byte block into the current slot without marking it
    // initialised.
    EXPECT_FALSE(fx.Preset(0)->initialized);
    EXPECT_EQ(fx.Preset(0)->state.Size(), 40);

    SetValues({0.1, 0.2, 0.3, 0.4, 0.0});
    // Because the slot is unmarked, LoadPreset captures the values of this moment in place of the
    // earlier block.
    ASSERT_TRUE(fx.LoadPreset(0));
    EXPECT_EQ(Doubles(fx.Preset(0)->state), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.0}));

    SetValues({1.0, 1.0, 1.0, 1.0, 1.0});
    ASSERT_TRUE(fx.LoadPreset(0));
    EXPECT_EQ(Values(), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.0}));
}

TEST_F(StateTest, FilledSlotsHoldOnlyTheirOwnValues)
{
    // Earlier stores into unmarked slots must not linger in front of the new values.
    fx.StoreCurrentPreset(nullptr); // slot 0, unmarked
    SetValues({0.1, 0.2, 0.3, 0.4, 0.0});
    // Filling an unmarked slot replaces its block, so the slot holds only the five new doubles,
    // not ten.
    fx.FillPresetsWithCurrent("Init", 1);
    EXPECT_EQ(Doubles(fx.Preset(0)->state), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.0}));

    TestEffect other(EffectSetup());
    Define(other);
    other.StoreCurrentPreset(nullptr);
    // The same holds for AddPresetFromValues on an unmarked slot that already holds a block.
    other.AddPresetFromValues("Given", 0.9, 0.8, 0.7, 0.6, 0);
    EXPECT_EQ(Doubles(other.Preset(0)->state), (std::vector<double>{0.9, 0.8, 0.7, 0.6, 0.0}));
}

TEST_F(StateTest, StoreCurrentPresetReplacesTheStateAndMaybeTheName)
{
    fx.AddPresetFromValues("Dirty", 0.5, 0.3, 0.5, 0.5, 1);
    struct Case {
        const char* name;
        const char* expectedName;
    };
    // An empty or null name keeps the slot's name, and a non-empty one replaces it. The level
    // rises by 0.125 each time, so every store is distinct and exactly representable.
    const Case cases[] = {{"", "Dirty"}, {nullptr, "Dirty"}, {"Crunch", "Crunch"}};
    double level = 0.0;
    for (const Case& c : cases) {
        level += 0.125;
        SetValues({level, 0.2, 0.3, 0.4, 0.0});
        fx.StoreCurrentPreset(c.name);
        EXPECT_STREQ(fx.PresetName(0), c.expectedName);
        EXPECT_EQ(Doubles(fx.Preset(0)->state), (std::vector<double>{level, 0.2, 0.3, 0.4, 0.0}));
    }
    EXPECT_TRUE(fx.Preset(0)->initialized);
    EXPECT_FALSE(fx.Preset(1)->initialized); // only the current slot
    // Slot 1 never received a block.
    EXPECT_EQ(fx.Preset(1)->state.Size(), 0);
}

TEST_F(StateTest, PresetNamesAreCutToTheirField)
{
    const std::string longName(400, 'p');
    fx.AddPresetFromValues(longName.c_str(), 0.5, 0.3, 0.5, 0.5, 1);
    // Names keep their first 255 characters, both when added and when stored.
    EXPECT_EQ(std::string(fx.PresetName(0)), std::string(255, 'p'));
    fx.StoreCurrentPreset(longName.c_str());
    EXPECT_EQ(std::string(fx.PresetName(0)), std::string(255, 'p'));
}

TEST_F(StateTest, NextUserPresetNameCountsSlotsThatMentionIt)
{
    char out[64];
    // No slot name contains the phrase yet, so numbering starts at 1.
    fx.NextUserPresetName(out, sizeof out);
    EXPECT_STREQ(out, "user preset 1");

    CopyText(fx.Preset(0)->name, "my user preset");
    CopyText(fx.Preset(1)->name, "User Preset 7"); // case matters
    CopyText(fx.Preset(2)->name, "user preset 9");
    // Two names contain the exact lowercase phrase, which may appear anywhere in the name, so the
    // next number is 3. The number inside a name is not read.
    fx.NextUserPresetName(out, sizeof out);
    EXPECT_STREQ(out, "user preset 3");

    char small[6];
    std::memset(small, '#', sizeof small);
    // With size 5, the text is cut to four characters and a terminator, and byte 5 is left alone.
    fx.NextUserPresetName(small, 5);
    EXPECT_STREQ(small, "user");
    EXPECT_EQ(small[5], '#');
}

TEST(StateHeader, StampReplacesContentWithMagicAndVersion)
{
    IByteBuffer b;
    b.PutDouble(9.0);
    // Stamping discards the double already in the buffer and leaves exactly the eight header
    // bytes.
    StampStateHeader(b);
    const std::vector<std::uint8_t> expected = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(b.Data(), b.Data() + b.Size()), expected);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.Data()), 4), "tffp");
}

TEST(StateHeader, ReadHeaderFindsWhereTheBlockStarts)
{
    struct Case {
        const char* what;
        std::vector<std::int32_t> words; // 32-bit values put in order
        int extraBytes;                  // bytes of zero appended after them
        std::int32_t version;
        std::int32_t start;
    };
    const std::int32_t magic = StateVersionMagic;
    // The version is read only when the magic sits first and four more bytes follow. Too little
    // data, or no magic at offset 0, gives version 0 and start 0, while a magic without a full
    // version gives start -1. Any version value is returned as it is.
    const Case cases[] = {
        {"empty", {}, 0, 0, 0},
        {"three bytes", {}, 3, 0, 0},
        {"magic only", {magic}, 0, 0, -1},
        {"magic and three bytes", {magic}, 3, 0, -1},
        {"full header", {magic, 0x00010000}, 0, 0x00010000, 8},
        {"header and block", {magic, 0x00010000}, 40, 0x00010000, 8},
        {"other version", {magic, 0x00020001}, 8, 0x00020001, 8},
        {"bare block", {}, 40, 0, 0},
        {"magic in the wrong place", {0, magic}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        IByteBuffer b;
        for (std::int32_t w : c.words) b.PutInt32(w);
        const std::int32_t before = b.Size();
        if (c.extraBytes > 0) b.ResizeZeroFilled(before + c.extraBytes);
        // 12345 is overwritten in every case, so the checked start is always the one
        // ReadStateHeader set.
        std::int32_t start = 12345;
        EXPECT_EQ(ReadStateHeader(b, start), c.version) << c.what;
        EXPECT_EQ(start, c.start) << c.what;
    }
}
