// State chunks exchanged with the host through effGetChunk and effSetChunk.
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends v low byte first; for example 0x70666674 is appended as bytes 74 66 66 70.
void PutLE32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Copies the double's bit pattern into an integer and appends its eight bytes low byte first, the
// per-parameter layout the chunk tests expect.
void PutLEDouble(Bytes& b, double d)
{
    std::uint64_t v;
    std::memcpy(&v, &d, sizeof v);
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Inverse of PutLEDouble: reassembles eight bytes low byte first and reinterprets the bits as a
// double.
double GetLEDouble(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

// Builds a chunk for effSetChunk: an optional eight-byte header of marker and version, then one
// eight-byte double per value, in order.
Bytes MakeChunk(bool header, std::uint32_t version, const std::vector<double>& values)
{
    Bytes b;
    if (header) {
        PutLE32(b, 0x70666674); // "tffp"
        PutLE32(b, version);
    }
    for (double v : values) PutLEDouble(b, v);
    return b;
}

// Index 0 asks for the bank chunk and 1 for the program chunk. The plug-in returns the size and
// points data at its own bytes, which are copied here. A non-positive size or a null pointer
// yields an empty vector.
Bytes GetChunk(PluginInstance& plugin, bool bank)
{
    void* data = nullptr;
    const VstIntPtr size = plugin.Dispatch(effGetChunk, bank ? 0 : 1, 0, &data);
    if (size <= 0 || !data) return {};
    const auto* p = static_cast<const std::uint8_t*>(data);
    return Bytes(p, p + size);
}

// bytes is taken by value so the pointer given to the plug-in stays valid through the call; the
// dispatcher's answer is returned as is.
VstIntPtr SetChunk(PluginInstance& plugin, bool bank, Bytes bytes)
{
    return plugin.Dispatch(effSetChunk, bank ? 0 : 1, static_cast<VstIntPtr>(bytes.size()), bytes.data());
}

// Reads the amplifier's stored double for each of the five parameters, not the normalised value
// the host sees.
std::vector<double> Values(PluginInstance& plugin)
{
    std::vector<double> v;
    for (int i = 0; i < 5; ++i) v.push_back(plugin.Amp().Parameter(i)->value);
    return v;
}

void SetValues(PluginInstance& plugin, const std::vector<float>& normalised)
{
    for (int i = 0; i < 5; ++i) plugin.Set(i, normalised[static_cast<std::size_t>(i)]);
}

// The values stored in a program slot.
std::vector<double> Stored(PluginInstance& plugin, int program)
{
    const IByteBuffer& state = plugin.Amp().Preset(program)->state;
    std::vector<double> v;
    // Only whole eight-byte steps are read, so a tail shorter than a double is skipped; a 40-byte
    // state gives five values.
    for (std::int32_t pos = 0; pos + 8 <= state.Size(); pos += 8) v.push_back(GetLEDouble(state.Data() + pos));
    return v;
}

TEST(Chunks, LayoutIsHeaderThenOneDoublePerParameter)
{
    for (bool bank : {true, false}) {
        SCOPED_TRACE(bank ? "bank" : "program");
        PluginInstance plugin;
        SetValues(plugin, {0.25f, 0.3f, 0.5f, 0.875f, 0.0f});
        const Bytes chunk = GetChunk(plugin, bank);
        // 48 bytes: the eight-byte header plus five doubles of eight bytes each.
        ASSERT_EQ(chunk.size(), 48u);
        // These are the same eight bytes MakeChunk(true, 0x10000, ...) writes as its header.
        EXPECT_EQ(Bytes(chunk.begin(), chunk.begin() + 8), (Bytes{0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00}));
        const std::vector<double> values = Values(plugin);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(GetLEDouble(&chunk[static_cast<std::size_t>(8 + 8 * i)]), values[static_cast<std::size_t>(i)]) << "parameter " << i;
        // For Level at 0.25 and Channel at 0.0 the stored double equals the normalised value that
        // was set.
        EXPECT_EQ(values[0], 0.25);
        EXPECT_EQ(values[4], 0.0);
    }
}

TEST(Chunks, RoundTripRestoresEveryParameter)
{
    for (bool bank : {true, false}) {
        SCOPED_TRACE(bank ? "bank" : "program");
        PluginInstance plugin;
        SetValues(plugin, {0.125f, 0.9f, 0.33f, 0.66f, 0.0f});
        const std::vector<double> saved = Values(plugin);
        const Bytes chunk = GetChunk(plugin, bank);
        ASSERT_EQ(chunk.size(), 48u);

        // Opposite values are set first so the restore is observable; the ASSERT_NE guards against
        // values that already match.
        SetValues(plugin, {1.0f, 0.0f, 1.0f, 0.0f, 1.0f});
        ASSERT_NE(Values(plugin), saved);
        EXPECT_EQ(SetChunk(plugin, bank, chunk), 1);
        EXPECT_EQ(Values(plugin), saved);
        // The restored level reads back as the same normalised float that was set before saving.
        EXPECT_EQ(plugin.Get(2), 0.33f);
    }
}

// The bytes handed out stay valid until the next request of the same kind.
TEST(Chunks, ProgramAndBankBuffersAreSeparate)
{
    PluginInstance plugin;
    SetValues(plugin, {0.1f, 0.2f, 0.3f, 0.4f, 1.0f});
    void* program = nullptr;
    ASSERT_EQ(plugin.Dispatch(effGetChunk, 1, 0, &program), 48);
    const Bytes before(static_cast<std::uint8_t*>(program), static_cast<std::uint8_t*>(program) + 48);
    // Changing a parameter before the bank request makes the bank bytes differ, so an overwritten
    // program buffer would show in the comparison below.
    plugin.Set(0, 0.9f);
    void* bank = nullptr;
    ASSERT_EQ(plugin.Dispatch(effGetChunk, 0, 0, &bank), 48);
    EXPECT_NE(program, bank);
    EXPECT_EQ(Bytes(static_cast<std::uint8_t*>(program), static_cast<std::uint8_t*>(program) + 48), before);
}

TEST(Chunks, HeaderlessParameterBlockIsReadFromTheFirstByte)
{
    PluginInstance plugin;
    const std::vector<double> block = {0.2, 0.4, 0.6, 0.8, 0.0};
    // 40 bytes with no header: the first double is read from byte 0.
    EXPECT_EQ(SetChunk(plugin, false, MakeChunk(false, 0, block)), 1);
    EXPECT_EQ(Values(plugin), block);
}

TEST(Chunks, StoredValuesAreClampedIntoRange)
{
    PluginInstance plugin;
    // 7.5 and 3.0 are clamped to 1.0, and -2.0 to 0.0.
    EXPECT_EQ(SetChunk(plugin, false, MakeChunk(true, 0x10000, {7.5, -2.0, 0.5, 0.5, 3.0})), 1);
    EXPECT_EQ(Values(plugin), (std::vector<double>{1.0, 0.0, 0.5, 0.5, 1.0}));
}

TEST(Chunks, ShortChunksFail)
{
    PluginInstance plugin;
    const std::vector<double> before = Values(plugin);
    // Header cut short: nothing is read.
    EXPECT_EQ(SetChunk(plugin, false, Bytes{0x74, 0x66, 0x66, 0x70, 0x00, 0x00}), 0);
    EXPECT_EQ(Values(plugin), before);

    // One parameter missing: the ones present are taken, the missing one reads as 0.
    SetValues(plugin, {0.5f, 0.5f, 0.5f, 0.5f, 1.0f});
    // Four doubles after the header make 40 bytes instead of 48. The call answers 0, yet the four
    // values present are applied, and the channel, which was 1.0, reads 0.0.
    EXPECT_EQ(SetChunk(plugin, true, MakeChunk(true, 0x10000, {0.1, 0.2, 0.3, 0.4})), 0);
    EXPECT_EQ(Values(plugin), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.0}));
}

// A chunk that cannot be real is refused before anything is copied or changed.
TEST(Chunks, ImplausibleChunksChangeNothing)
{
    PluginInstance plugin;
    SetValues(plugin, {0.1f, 0.2f, 0.3f, 0.4f, 1.0f});
    const std::vector<double> before = Values(plugin);
    const std::vector<double> storedBefore = Stored(plugin, 0);
    Bytes valid = MakeChunk(true, 0x10000, {0.9, 0.9, 0.9, 0.9, 0.0});
    // One byte more than 1 MiB.
    Bytes huge((1 << 20) + 1, 0);
    for (bool bank : {true, false}) {
        SCOPED_TRACE(bank ? "bank" : "program");
        const VstInt32 index = bank ? 0 : 1;
        // Negative sizes, a size over the limit, a size far past the 48-byte valid buffer, and a
        // null pointer with a normal size must each answer 0. Live values and program 0's stored
        // state must stay as they were for both kinds.
        EXPECT_EQ(plugin.Dispatch(effSetChunk, index, -1, valid.data()), 0);
        EXPECT_EQ(plugin.Dispatch(effSetChunk, index, std::numeric_limits<VstIntPtr>::min(), valid.data()), 0);
        EXPECT_EQ(plugin.Dispatch(effSetChunk, index, static_cast<VstIntPtr>(huge.size()), huge.data()), 0);
        EXPECT_EQ(plugin.Dispatch(effSetChunk, index, static_cast<VstIntPtr>(1) << 40, valid.data()), 0);
        EXPECT_EQ(plugin.Dispatch(effSetChunk, index, 48, nullptr), 0);
        EXPECT_EQ(Values(plugin), before);
        EXPECT_EQ(Stored(plugin, 0), storedBefore);
    }
}

// bank picks the chunk kind, header and version shape the bytes sent, and stores says whether
// program 0's slot should hold the incoming values afterwards.
struct StoreCase {
    const char* name;
    bool bank;
    bool header;
    std::uint32_t version;
    bool stores;
};

class ChunkIntoProgram : public ::testing::TestWithParam<StoreCase> {};

// A full bank (current version) carries the whole state and leaves the program
// slots alone; a program chunk, or an older bank, becomes the current program.
TEST_P(ChunkIntoProgram, StoresIntoTheCurrentProgramUnlessAFullBank)
{
    const StoreCase& c = GetParam();
    PluginInstance plugin;
    const std::vector<double> storedBefore = Stored(plugin, 0);
    const std::vector<double> incoming = {0.9, 0.8, 0.7, 0.6, 0.0};
    // Every kind is accepted and applied to the live values; what differs between cases is only
    // whether the slot is written.
    EXPECT_EQ(SetChunk(plugin, c.bank, MakeChunk(c.header, c.version, incoming)), 1);
    EXPECT_EQ(Values(plugin), incoming);
    EXPECT_EQ(Stored(plugin, 0), c.stores ? incoming : storedBefore);
}

// Banks with version 0x10000 or above leave the slot alone. A bank with a lower version, or with
// no header, is stored like a program chunk.
INSTANTIATE_TEST_SUITE_P(Kinds, ChunkIntoProgram,
                         ::testing::Values(StoreCase{"program", false, true, 0x10000, true},
                                           StoreCase{"bank", true, true, 0x10000, false},
                                           StoreCase{"laterBank", true, true, 0x20000, false},
                                           StoreCase{"oldBank", true, true, 0xFFFF, true},
                                           StoreCase{"headerlessBank", true, false, 0, true}),
                         [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// A bank request first stores the current values into the current program.
TEST(Chunks, BankRequestStoresTheCurrentProgram)
{
    PluginInstance plugin;
    plugin.Set(0, 0.125f);
    // A program request leaves program 0's slot at its stored 0.5 although the level now reads
    // 0.125; only the bank request stores it.
    GetChunk(plugin, false);
    EXPECT_EQ(Stored(plugin, 0)[0], 0.5);
    GetChunk(plugin, true);
    EXPECT_EQ(Stored(plugin, 0)[0], 0.125);
}

} // namespace
