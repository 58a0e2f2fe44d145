/*
 * Parses and encodes VST preset containers, field by field in big-endian order. ParsePresetFile
 * first has ContainerLength check the outer 'CcnK' magic and that its stored size matches the file
 * exactly. It then reads the kind code to choose program or bank, parameters or chunk. For a
 * parameter bank it walks each nested program container with its own bounded Reader, checking that
 * the lengths add up to the outer end. Every failure goes through Reader::Refuse as a UsageError
 * naming the file by its label. EncodePresetFile writes the same layout with Writer, writing each
 * size as zero first and filling it in with CloseContainer once the body is known.
 */
#include "PresetFile.h"

#include "Failure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace render {
namespace {

// Packs four characters with the first in the top byte, the same order U32 reads them in, so a
// code compares directly with what the file holds.
constexpr std::uint32_t Code(const char (&text)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

constexpr std::uint32_t kContainer = Code("CcnK");
constexpr std::uint32_t kProgramParams = Code("FxCk");
constexpr std::uint32_t kProgramChunk = Code("FPCh");
constexpr std::uint32_t kBankParams = Code("FxBk");
constexpr std::uint32_t kBankChunk = Code("FBCh");

// Header sizes from the layout in PresetFile.h. A program header is 28 bytes of fields plus the
// 28-byte name. A bank header is 28 bytes of fields plus the 128 reserved bytes.
constexpr std::int64_t kProgramHeader = 56;
constexpr std::int64_t kBankHeader = 156;
constexpr std::int64_t kBankReserved = 128;

// Shows a four-byte code in messages, replacing any byte outside printable ASCII with '?', so a
// foreign file's bytes print as plain characters.
std::string CodeText(std::uint32_t code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>(code >> shift);
        text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    return text;
}

// Reads big-endian fields of one container; every read is checked against the
// container's end, which the caller has checked against the file's.
class Reader {
public:
    // Offsets passed to the readers are relative to `begin`. The Reader holds references to
    // `bytes` and `label`, so both must outlive it.
    Reader(const std::vector<std::uint8_t>& bytes, std::int64_t begin, std::int64_t end, const std::string& label)
        : bytes_(bytes), begin_(begin), end_(end), label_(label) {}

    std::uint32_t U32(std::int64_t at) const
    {
        Need(at + 4);
        std::uint32_t v = 0;
        // Most significant byte first: the bytes 00 00 01 00 read as 256.
        for (std::int64_t i = 0; i < 4; ++i) v = v << 8 | bytes_[static_cast<std::size_t>(begin_ + at + i)];
        return v;
    }
    // Reinterprets the bits, so FF FF FF FF reads as -1; callers refuse negative counts and sizes.
    std::int32_t I32(std::int64_t at) const { return static_cast<std::int32_t>(U32(at)); }
    float F32(std::int64_t at) const
    {
        const std::uint32_t bits = U32(at);
        float v;
        // memcpy reinterprets the bit pattern as a float without breaking aliasing rules.
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::string Name(std::int64_t at) const
    {
        // The whole 28-byte field must be inside the container, but the name stops at the first
        // zero within the first 27 bytes. A field with no zero therefore gives 27 characters.
        Need(at + static_cast<std::int64_t>(kPresetNameBytes));
        const auto* first = reinterpret_cast<const char*>(bytes_.data() + begin_ + at);
        return std::string(first, strnlen(first, kPresetNameBytes - 1));
    }
    std::vector<std::uint8_t> Bytes(std::int64_t at, std::int64_t size) const
    {
        Need(at + size);
        const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(begin_ + at);
        return {first, first + static_cast<std::ptrdiff_t>(size)};
    }
    std::int64_t Size() const { return end_ - begin_; }

    [[noreturn]] void Refuse(const std::string& why) const { throw UsageError(label_ + " " + why); }

private:
    // `end` is relative to begin_ and is compared with the absolute end_, so no read goes past the
    // container's bound.
    void Need(std::int64_t end) const
    {
        if (begin_ + end > end_) Refuse("is cut short: it ends inside its header");
    }

    const std::vector<std::uint8_t>& bytes_;
    std::int64_t begin_, end_;
    const std::string& label_;
};

// The container at `begin`: checks its magic and that its byte size fits in
// `available` bytes; returns its whole length.
std::int64_t ContainerLength(const Reader& r, std::int64_t available, bool nested)
{
    // Four to seven bytes that begin with the magic are a truncated header rather than a foreign
    // file, so they get the cut-short message.
    if (r.Size() >= 4 && r.Size() < 8 && r.U32(0) == kContainer) r.Refuse("is cut short: it ends inside its header");
    if (r.Size() < 8 || r.U32(0) != kContainer) {
        if (nested) r.Refuse("has sizes that do not add up: a program of the bank is not a 'CcnK' container");
        r.Refuse("is not a VST preset file (.fxp or .fxb): it does not begin with a 'CcnK' container");
    }
    // The stored size counts everything after the 8-byte magic and size fields. A stored 48
    // therefore means a 56-byte container, which is a program with no parameters.
    const std::int64_t length = static_cast<std::int64_t>(r.U32(4)) + 8;
    if (length > available)
        r.Refuse("is cut short: its container holds " + std::to_string(length) + " bytes, " +
                 (nested ? "more than the bank has left" : "the file " + std::to_string(available)));
    // The outer container must fill the file exactly, so trailing bytes are refused. A nested
    // program may end before the bank does.
    if (!nested && length < available)
        r.Refuse("has sizes that do not add up: its container holds " + std::to_string(length) +
                 " bytes, the file " + std::to_string(available));
    return length;
}

// `expected` is what the counts in the header make of the container.
void CheckLength(const Reader& r, std::int64_t length, std::int64_t expected, const std::string& what)
{
    if (expected != length)
        r.Refuse("has sizes that do not add up: " + what + " make " + std::to_string(expected) +
                 " bytes, its container holds " + std::to_string(length));
}

void CheckFormatVersion(const Reader& r, std::int32_t version)
{
    if (version < 1 || version > 2)
        r.Refuse("is in format version " + std::to_string(version) + ", which this tool does not read (1 or 2)");
}

std::vector<float> ReadParams(const Reader& r, std::int64_t at, std::int32_t count, const std::string& program)
{
    std::vector<float> params;
    params.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const float v = r.F32(at + 4 * static_cast<std::int64_t>(i));
        // The range check is negated so that NaN, for which every comparison is false, is refused
        // too.
        if (!(v >= 0.0f && v <= 1.0f)) {
            char shown[32];
            std::snprintf(shown, sizeof shown, "%g", static_cast<double>(v));
            r.Refuse("holds a parameter value that is not from 0 to 1: parameter " + std::to_string(i) + program +
                     " is " + shown);
        }
        params.push_back(v);
    }
    return params;
}

// A parameter program is its 56-byte header plus 4 bytes per float; 3 parameters make 68 bytes.
std::int64_t ParamsLength(std::int32_t count) { return kProgramHeader + 4 * static_cast<std::int64_t>(count); }

// One parameter program; `length` checked to fit.
PresetProgram ReadParamProgram(const Reader& r, std::int64_t length, const std::string& program)
{
    // The count is at offset 24 and the name at 28, the same in a bare program file and in a
    // bank's nested program.
    const std::int32_t count = r.I32(24);
    if (count < 0) r.Refuse("has sizes that do not add up: a parameter count of " + std::to_string(count));
    CheckLength(r, length, ParamsLength(count), std::to_string(count) + " parameters" + program);
    return {r.Name(28), ReadParams(r, kProgramHeader, count, program)};
}

std::vector<std::uint8_t> ReadChunk(const Reader& r, std::int64_t at, std::int64_t length)
{
    // The size at `at` must account exactly for the rest of the container: a chunk at 56 with size
    // 10 needs a container length of 70. The Bytes call after the check therefore stays inside the
    // container.
    const std::int32_t size = r.I32(at);
    if (size < 0) r.Refuse("has sizes that do not add up: a chunk size of " + std::to_string(size));
    CheckLength(r, length, at + 4 + size, "a chunk of " + std::to_string(size) + " bytes");
    return r.Bytes(at + 4, size);
}

// Big-endian writing.
class Writer {
public:
    void U32(std::uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    void Name(const std::string& name)
    {
        // Keeps at most 27 characters and zero-pads to 28 bytes, so a written name always ends in
        // at least one zero byte, as Reader::Name expects.
        const std::size_t n = std::min(name.size(), kPresetNameBytes - 1);
        bytes.insert(bytes.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
        bytes.insert(bytes.end(), kPresetNameBytes - n, 0);
    }
    void Zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
    // Fills in the byte size of the container begun at `at`.
    void CloseContainer(std::size_t at)
    {
        // The size excludes the magic and size fields, matching the +8 that ContainerLength adds
        // when reading.
        const auto size = static_cast<std::uint32_t>(bytes.size() - at - 8);
        for (int i = 0; i < 4; ++i) bytes[at + 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    }

    std::vector<std::uint8_t> bytes;
};

// With `opaque`, the count field carries declaredCount and the body is the file's chunk; otherwise
// the count is this program's own number of parameters.
void WriteProgram(Writer& w, const PresetFile& file, const PresetProgram& program, bool opaque)
{
    const std::size_t at = w.bytes.size();
    w.U32(kContainer);
    // A placeholder, filled in by CloseContainer once the body is written.
    w.U32(0);
    w.U32(opaque ? kProgramChunk : kProgramParams);
    // Program containers are written in format version 1, whether standalone or inside a bank.
    w.I32(1);
    w.I32(file.pluginId);
    w.I32(file.pluginVersion);
    w.I32(opaque ? file.declaredCount : static_cast<std::int32_t>(program.params.size()));
    w.Name(program.name);
    if (opaque) {
        w.I32(static_cast<std::int32_t>(file.chunk.size()));
        w.bytes.insert(w.bytes.end(), file.chunk.begin(), file.chunk.end());
    } else {
        for (const float v : program.params) w.F32(v);
    }
    w.CloseContainer(at);
}

} // namespace

PresetFile ParsePresetFile(const std::vector<std::uint8_t>& bytes, const std::string& label)
{
    const auto total = static_cast<std::int64_t>(bytes.size());
    // The first Reader spans the file only so the container can be found. After ContainerLength's
    // check the container length equals the file size, and the second Reader is bounded to that
    // length.
    const Reader outer(bytes, 0, total, label);
    const std::int64_t length = ContainerLength(outer, total, false);
    const Reader r(bytes, 0, length, label);
    // The kind code at offset 8 decides both flags: bank or program, and chunk or parameters.
    const std::uint32_t kind = r.U32(8);

    PresetFile file;
    file.bank = kind == kBankParams || kind == kBankChunk;
    file.opaque = kind == kProgramChunk || kind == kBankChunk;
    if (!file.bank && kind != kProgramParams && kind != kProgramChunk)
        r.Refuse("is not a VST preset file: its container holds '" + CodeText(kind) +
                 "', not a program ('FxCk', 'FPCh') or a bank ('FxBk', 'FBCh')");
    CheckFormatVersion(r, r.I32(12));
    file.pluginId = r.I32(16);
    file.pluginVersion = r.I32(20);

    if (!file.bank) {
        if (file.opaque) {
            // A chunk program has a name but no parameters. Its count is kept as stored so
            // encoding can write it back.
            file.declaredCount = r.I32(24);
            file.programs.push_back({r.Name(28), {}});
            file.chunk = ReadChunk(r, kProgramHeader, length);
        } else {
            file.programs.push_back(ReadParamProgram(r, length, ""));
        }
        return file;
    }

    const std::int32_t count = r.I32(24);
    if (count < 0) r.Refuse("has sizes that do not add up: a program count of " + std::to_string(count));
    // Only version 2 banks carry a current program, in the first reserved bytes at offset 28;
    // version 1 leaves it 0.
    if (r.I32(12) == 2) file.currentProgram = r.I32(28);
    if (file.opaque) {
        file.declaredCount = count;
        file.chunk = ReadChunk(r, kBankHeader, length);
        return file;
    }
    // Each program needs at least a 56-byte header, so a count too large for the container fails
    // here before any program is read. For example, 4 programs need at least 156 + 224 = 380
    // bytes.
    if (count > 0 && length < kBankHeader + count * ParamsLength(0))
        CheckLength(r, length, kBankHeader + count * ParamsLength(0), std::to_string(count) + " programs");
    // A negative current program is always refused. One at or past the count is refused only when
    // the bank has programs.
    if (file.currentProgram < 0 || (count > 0 && file.currentProgram >= count))
        r.Refuse("has sizes that do not add up: its current program " + std::to_string(file.currentProgram) +
                 " is not one of its " + std::to_string(count));
    std::int64_t at = kBankHeader;
    for (std::int32_t p = 0; p < count; ++p) {
        const std::string program = " of program " + std::to_string(p);
        // The first Reader is bounded by the bank's end so ContainerLength can find the program's
        // length. The second is bounded to that length, so the program's fields cannot be read
        // from the next program.
        const Reader inner(bytes, at, length, label);
        const std::int64_t programLength = ContainerLength(inner, length - at, true);
        const Reader one(bytes, at, at + programLength, label);
        // A parameter bank may only hold parameter programs; a chunk program inside it is refused.
        if (one.U32(8) != kProgramParams)
            one.Refuse("has sizes that do not add up: program " + std::to_string(p) + " holds '" +
                       CodeText(one.U32(8)) + "', not parameters ('FxCk')");
        if (one.I32(16) != file.pluginId)
            one.Refuse("mixes plug-ins: program " + std::to_string(p) + " is for another plug-in than the bank");
        file.programs.push_back(ReadParamProgram(one, programLength, program));
        // Every program must hold as many parameters as program 0.
        if (file.programs.back().params.size() != file.programs.front().params.size())
            one.Refuse("has sizes that do not add up: program " + std::to_string(p) + " holds " +
                       std::to_string(file.programs.back().params.size()) + " parameters, program 0 " +
                       std::to_string(file.programs.front().params.size()));
        at += programLength;
    }
    // The programs must end exactly where the bank's container does; leftover bytes after the last
    // program are refused.
    if (at != length)
        r.Refuse("has sizes that do not add up: its " + std::to_string(count) + " programs end at byte " +
                 std::to_string(at) + ", its container at " + std::to_string(length));
    return file;
}

std::vector<std::uint8_t> EncodePresetFile(const PresetFile& file)
{
    Writer w;
    if (!file.bank) {
        // A program file with no programs is written with an empty name and no parameters.
        WriteProgram(w, file, file.programs.empty() ? PresetProgram{} : file.programs.front(), file.opaque);
        return w.bytes;
    }
    w.U32(kContainer);
    w.U32(0);
    w.U32(file.opaque ? kBankChunk : kBankParams);
    // Banks are written as version 2, so the current program survives a load and save.
    w.I32(2);
    w.I32(file.pluginId);
    w.I32(file.pluginVersion);
    w.I32(file.opaque ? file.declaredCount : static_cast<std::int32_t>(file.programs.size()));
    w.I32(file.currentProgram);
    // The current program filled the first 4 of the 128 reserved bytes; the other 124 are zeros.
    w.Zeros(kBankReserved - 4);
    if (file.opaque) {
        w.I32(static_cast<std::int32_t>(file.chunk.size()));
        w.bytes.insert(w.bytes.end(), file.chunk.begin(), file.chunk.end());
    } else {
        for (const PresetProgram& program : file.programs) WriteProgram(w, file, program, false);
    }
    // The bank's size is filled in last, after every nested program has filled in its own.
    w.CloseContainer(0);
    return w.bytes;
}

} // namespace render
