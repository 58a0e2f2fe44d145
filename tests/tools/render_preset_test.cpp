// tarnwell-render with the preset files hosts save: saved and loaded back, made
// by hand as a host writes them, and broken.
#include "RenderToolTest.h"

#include <cstdint>
#include <limits>

namespace {

// The plug-in path sits in single quotes inside the argument string that Run receives; adjacent
// string literals join at compile time, so FIXTURE_CHUNKS_PLUGIN has to expand to a string
// literal.
const std::string kChunkFixture = "--plugin '" FIXTURE_CHUNKS_PLUGIN "' ";

// Big-endian fields, written here from the file format, not by the tool's code.
struct Bytes {
    // The bytes are appended in call order, and each builder returns *this so that a whole file
    // can be written as one chain.
    std::string data;
    // Writes the most significant byte first: shifts of 24, 16, 8 and 0 turn 0x01020304 into the
    // bytes 01 02 03 04, and the char cast keeps only the low eight bits of each shift.
    Bytes& U32(std::uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8) data += static_cast<char>(v >> shift);
        return *this;
    }
    // Takes exactly four characters and puts the first in the top byte, so U32 writes them back in
    // text order: "CcnK" lands in the file as C, c, n, K.
    Bytes& Tag(const char* four) { return U32(static_cast<std::uint32_t>(four[0]) << 24 | four[1] << 16 | four[2] << 8 | four[3]); }
    Bytes& F32(float v)
    {
        // memcpy takes the float's bit pattern without any numeric conversion, so 0.25f goes into
        // the file as its IEEE single bits, big-endian like every other word.
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    // Fills the 28-byte program name field, padding it with NULs; every name used here is shorter
    // than 28 characters.
    Bytes& Name(const std::string& name)
    {
        data += name;
        data.append(28 - name.size(), '\0');
        return *this;
    }
    Bytes& Raw(const std::string& raw)
    {
        data += raw;
        return *this;
    }
};

// Tarnwell's id, packed the same way Tag packs text; the error messages show it as "Tnwl".
constexpr std::uint32_t kTarnwell = 'T' << 24 | 'n' << 16 | 'w' << 8 | 'l';

// The body of a parameter program is one big-endian float per parameter, so the five values of
// kTone make 20 bytes.
std::string Floats(const std::vector<float>& values)
{
    Bytes b;
    for (const float v : values) b.F32(v);
    return b.data;
}

// A program container around `body` (floats, or a chunk size and chunk).
std::string Program(const char* kind, std::uint32_t id, std::int32_t count, const std::string& name,
                    const std::string& body)
{
    // The size word counts everything after itself: 4 bytes each for kind, version 1, id, 10300
    // and count, plus the 28-byte name, makes 48, plus the body. Five floats give 68, and 76 bytes
    // for the whole file, which is the figure the refusal messages quote.
    return Bytes()
        .Tag("CcnK")
        .U32(static_cast<std::uint32_t>(48 + body.size()))
        .Tag(kind)
        .U32(1)
        .U32(id)
        .U32(10300)
        .U32(static_cast<std::uint32_t>(count))
        .Name(name)
        .Raw(body)
        .data;
}

// 148 is the 4-byte kind, version, id, 10300, count and current-program fields plus 124 reserved
// bytes; the programs or the chunk follow them.
std::string Bank(const char* kind, std::uint32_t version, std::int32_t count, std::int32_t current,
                 const std::string& body, std::uint32_t id = kTarnwell)
{
    Bytes b;
    b.Tag("CcnK").U32(static_cast<std::uint32_t>(148 + body.size())).Tag(kind).U32(version).U32(id).U32(10300);
    // Format 1 has no current program, so that word stays zero whatever `current` says.
    b.U32(static_cast<std::uint32_t>(count)).U32(version == 2 ? static_cast<std::uint32_t>(current) : 0);
    b.data.append(124, '\0');
    return b.Raw(body).data;
}

// A chunk body is its byte count as a big-endian word, followed by the bytes themselves.
std::string Chunk(const std::string& bytes) { return Bytes().U32(static_cast<std::uint32_t>(bytes.size())).Raw(bytes).data; }

// Tarnwell's own state: "tffp", version 1.0, the values as little-endian doubles.
std::string TarnwellState(const std::vector<double>& values)
{
    // The four bytes after the magic are 0, 0, 1, 0; each double after them is copied byte for
    // byte from memory.
    std::string s = std::string("tffp") + std::string("\0\0\1\0", 4);
    for (const double v : values) s.append(reinterpret_cast<const char*>(&v), sizeof v);
    return s;
}

// Writes the bytes verbatim in binary mode; the temporary stream is closed at the end of the
// statement, before the tool reads the file.
void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Level, Drive, Low, High and Channel, all exact in single precision.
const std::vector<float> kTone = {0.25f, 0.75f, 0.625f, 0.375f, 0.0f};
// The same five values as kTone, given on the command line; the trailing space lets further
// options follow.
const std::string kToneArgs =
    "--param-norm Level=0.25 --param-norm Drive=0.75 --param-norm Low=0.625 --param-norm High=0.375 "
    "--param-norm Channel=0 ";
// Written as a hand-made program named "Init"; the bank case that picks it expects the same render
// as the tool's own "--preset Init".
const std::vector<float> kDefaults = {0.5f, 0.5f, 0.5f, 0.5f, 1.0f};

class RenderPresets : public RenderTool {
protected:
    void SetUp() override
    {
        // The base class has to set up first, because the file written below goes through Path.
        RenderTool::SetUp();
        WriteRaw(Path("in.f64"), StereoSignal(3000));
    }
    // The samples of a render of in.f64 with `args`.
    std::vector<double> Rendered(const std::string& args)
    {
        // -q keeps the report off stderr. A function that returns a value cannot use ASSERT_*, so
        // a failed run is only recorded with EXPECT_EQ, and the read goes ahead anyway.
        const Result r = Run("-q " + args + " --raw-in in.f64 --raw-out out.f64");
        EXPECT_EQ(r.exitCode, 0) << args << "\n" << r.err;
        return ReadRaw(Path("out.f64"));
    }
};

} // namespace

TEST_F(RenderPresets, SavedPresetsLoadBackToTheSameRender)
{
    // Tarnwell keeps no chunks, so hosts hold its values as parameters, and so
    // does the saved file.
    const std::vector<double> tone = Rendered(kToneArgs + "--save-preset tone.fxp");
    // Bytes 8 to 11 hold the kind, right after the magic and the size word; FxCk is a program
    // stored as parameters.
    EXPECT_EQ(Slurp(Path("tone.fxp")).substr(8, 4), "FxCk");
    EXPECT_EQ(Rendered("--load-preset tone.fxp"), tone);
    // Loading a preset and saving it again must give the same bytes, name included.
    ASSERT_EQ(Run("-q --load-preset tone.fxp --save-preset again.fxp").exitCode, 0);
    EXPECT_EQ(Slurp(Path("again.fxp")), Slurp(Path("tone.fxp")));

    // The .fxb name makes the tool save a bank; the program picked by --preset takes the
    // parameters given after it.
    const std::vector<double> banked = Rendered("--preset Clean " + kToneArgs + "--save-preset bank.fxb");
    EXPECT_EQ(Slurp(Path("bank.fxb")).substr(8, 4), "FxBk");
    EXPECT_EQ(Rendered("--load-preset bank.fxb"), banked);
    // The bank's other programs came along.
    const Result other = Run("--load-preset bank.fxb --preset dirty --raw-in in.f64 --raw-out out.f64");
    EXPECT_TRUE(Contains(other.err, "preset   0 \"Dirty\"")) << other.err;
    EXPECT_TRUE(Contains(other.err, "Drive    0.3000")) << other.err;

    // A plug-in that keeps chunks gets chunk files.
    const std::vector<double> chunked = Rendered(kChunkFixture + "--param Gain=1.5 --save-preset chunk.fxp");
    EXPECT_EQ(Slurp(Path("chunk.fxp")).substr(8, 4), "FPCh");
    EXPECT_EQ(Rendered(kChunkFixture + "--load-preset chunk.fxp"), chunked);
    // The chunk bank is saved from the same parameters, so loading it must give the render saved
    // with chunk.fxp.
    ASSERT_EQ(Run(kChunkFixture + "-q --param Gain=1.5 --save-preset chunk.fxb").exitCode, 0);
    EXPECT_EQ(Slurp(Path("chunk.fxb")).substr(8, 4), "FBCh");
    EXPECT_EQ(Rendered(kChunkFixture + "--load-preset chunk.fxb"), chunked);
}

TEST_F(RenderPresets, FilesMadeAsHostsWriteThemSetTheTone)
{
    const std::vector<double> tone = Rendered(kToneArgs);
    const std::vector<double> defaults = Rendered("--preset Init");
    // The state chunk carries doubles, so the float values are widened; each of them is exact in
    // both precisions.
    const std::vector<double> asDoubles(kTone.begin(), kTone.end());
    const std::string program = Program("FxCk", kTarnwell, 5, "Hand made", Floats(kTone));
    const std::string init = Program("FxCk", kTarnwell, 5, "Init", Floats(kDefaults));
    struct Case {
        std::string what, bytes, args;
        // A reference to tone or defaults; both outlive the loop below, so the references stay
        // valid.
        const std::vector<double>& expected;
    };
    // The bank with current program 1 loads `program`; --preset Init picks program 0 of the same
    // bank by its name; format 1 has no current program, so its program 0 (here `program`) is
    // loaded.
    const Case cases[] = {
        {"parameter program", program, "", tone},
        {"chunk program", Program("FPCh", kTarnwell, 5, "Hand made", Chunk(TarnwellState(asDoubles))), "", tone},
        {"chunk bank", Bank("FBCh", 2, 16, 0, Chunk(TarnwellState(asDoubles))), "", tone},
        {"parameter bank at its current program", Bank("FxBk", 2, 2, 1, init + program), "", tone},
        {"parameter bank, a program picked", Bank("FxBk", 2, 2, 1, init + program), "--preset Init", defaults},
        {"parameter bank, format 1", Bank("FxBk", 1, 2, 0, program + init), "", tone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Banks are written to hand.fxp as well, and they still load as banks.
        Put(Path("hand.fxp"), c.bytes);
        EXPECT_EQ(Rendered("--load-preset hand.fxp " + c.args), c.expected);
    }
    // A program's name comes with it.
    Put(Path("hand.fxp"), program);
    const Result named = Run("--load-preset hand.fxp --raw-in in.f64 --raw-out out.f64");
    EXPECT_TRUE(Contains(named.err, "preset   0 \"Hand made\"")) << named.err;
}

TEST_F(RenderPresets, BrokenPresetFilesAreRefused)
{
    const std::string good = Program("FxCk", kTarnwell, 5, "Good", Floats(kTone));
    std::string longer = good;
    // Byte 7 is the low byte of the size word; 68 becomes 76, so the header claims 84 bytes in a
    // file of 76.
    longer[7] = static_cast<char>(longer[7] + 8);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::string init = Program("FxCk", kTarnwell, 5, "Init", Floats(kDefaults));
    // Two programs of 76 bytes each. The bank drops the last 4 bytes and lowers its own size by 4
    // to match, so only the second program's container overruns what the bank has left.
    std::string cutInner = Bank("FxBk", 2, 2, 0, init + init);
    cutInner.resize(cutInner.size() - 4);
    cutInner[7] = static_cast<char>(cutInner[7] - 4);
    std::string seventeen;
    // One program more than the 16 the messages give Tarnwell.
    for (int i = 0; i < 17; ++i) seventeen += init;

    struct Case {
        std::string bytes, message, args = "";
    };
    // Sizes are checked as whole files: 73 is the 76-byte program cut by 3, 80 is that program
    // with 4 bytes of junk, and 6 parameters need a 24-byte body, so 80. 0xFFFFFFF0 is read as
    // signed, -16. Seven parameters with a seven-float body have sizes that agree; only the count
    // is wrong.
    const Case cases[] = {
        {"", "is not a VST preset file"},
        {"RIFF\x24\0\0\0WAVEfmt ", "is not a VST preset file"},
        {good.substr(0, 6), "is cut short"},
        {good.substr(0, good.size() - 3), "is cut short: its container holds 76 bytes, the file 73"},
        {longer, "is cut short"},
        {good + "junk", "has sizes that do not add up: its container holds 76 bytes, the file 80"},
        {Program("FxCk", kTarnwell, 6, "Six", Floats(kTone)), "has sizes that do not add up: 6 parameters make 80"},
        {Program("FxCk", kTarnwell, -1, "Minus", Floats(kTone)), "a parameter count of -1"},
        {Program("FPCh", kTarnwell, 5, "Long", Bytes().U32(100).Raw("tffp").data), "a chunk of 100 bytes"},
        {Program("FPCh", kTarnwell, 5, "Minus", Bytes().U32(0xFFFFFFF0u).data), "a chunk size of -16"},
        {Program("FxCk", 'A' << 24 | 'b' << 16 | 'c' << 8 | 'd', 5, "Other", Floats(kTone)),
         "is a preset for the plug-in with id Abcd, not for Tarnwell (id Tnwl)"},
        {Program("FxCk", kTarnwell, 5, "Loud", Floats({0.5f, 1.5f, 0.5f, 0.5f, 1.0f})), "parameter 1 is 1.5"},
        {Program("FxCk", kTarnwell, 5, "NaN", Floats({0.5f, 0.5f, nan, 0.5f, 1.0f})), "parameter 2 is nan"},
        {Program("FxZZ", kTarnwell, 5, "Odd", Floats(kTone)), "holds 'FxZZ'"},
        {Program("FxCk", kTarnwell, 7, "Seven", Floats({0, 0, 0, 0, 0, 0, 0})),
         "holds 7 parameters per program; Tarnwell (id Tnwl) has 5"},
        {Program("FPCh", kTarnwell, 5, "Short", Chunk(std::string("tffp\0\0", 6))),
         "holds a program chunk that Tarnwell (id Tnwl) refuses"},
        {Bank("FxBk", 3, 1, 0, init), "format version 3"},
        {cutInner, "is cut short: its container holds 76 bytes, more than the bank has left"},
        {Bank("FxBk", 2, 2, 5, init + init), "its current program 5 is not one of its 2"},
        {Bank("FxBk", 2, 17, 0, seventeen), "is a bank of 17 programs; Tarnwell (id Tnwl) has 16"},
        {Bank("FBCh", 2, 16, 0, Chunk("tffp")), "holds a bank chunk that Tarnwell (id Tnwl) refuses"},
        {good, "--preset picks a program within a bank; 'p.fxp' holds a single program", "--preset 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Put(Path("p.fxp"), c.bytes);
        // The render arguments come after the preset options, so no case can fail only because IN
        // or OUT is missing.
        const Result r = Run("--load-preset p.fxp " + c.args + " --raw-in in.f64 --raw-out out.f64");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(Contains(r.err, "tarnwell-render: error: ")) << r.err;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        // A refused preset must stop the run before anything is written.
        EXPECT_FALSE(fs::exists(Path("out.f64")));
    }
    // No tone.txt is written in this test; a preset file that cannot be loaded gives exit code 2.
    EXPECT_EQ(Run("-q --load-preset tone.txt").exitCode, 2);
}
