#pragma once
// The preset files hosts save for a VST 2 plug-in: one program (.fxp) or a bank
// of programs (.fxb) in a 'CcnK' container, holding normalised float parameters
// or the plug-in's own opaque chunk. Every number in them is big-endian.
//
// Program: 'CcnK', byte size (of all that follows it), 'FxCk' or 'FPCh', format
// version 1, plug-in id, plug-in version, parameter count, 28-byte name, then
// the floats, or a chunk size and the chunk (header 56 bytes).
// Bank: 'CcnK', byte size, 'FxBk' or 'FBCh', format version (1, or 2 with the
// current program in the first 4 of the next 128 bytes, the rest zero),
// plug-in id, plug-in version, program count, those 128 bytes, then one program
// as above per program, or a chunk size and the chunk (header 156 bytes).
#include <cstdint>
#include <string>
#include <vector>

namespace render {

struct PresetProgram {
    std::string name;          // at most 27 characters are kept
    std::vector<float> params; // normalised 0..1
};

struct PresetFile {
    bool bank = false;
    bool opaque = false; // the plug-in's chunk instead of parameters
    std::int32_t pluginId = 0;
    std::int32_t pluginVersion = 0;
    // A program file's single program (its name, and its parameters unless
    // opaque); a parameter bank's programs.
    std::vector<PresetProgram> programs;
    // What a chunk file declares: its parameter count (program) or program count
    // (bank); the chunk itself says what it holds.
    std::int32_t declaredCount = 0;
    std::int32_t currentProgram = 0; // banks of format version 2; else 0
    std::vector<std::uint8_t> chunk;
};

inline constexpr std::size_t kPresetNameBytes = 28;

// Throws a usage error (exit code 2) saying what is wrong with `bytes`; `label`
// names the file in the message. Reads nothing past the end of `bytes`.
PresetFile ParsePresetFile(const std::vector<std::uint8_t>& bytes, const std::string& label);
// Bank files are written in format version 2.
std::vector<std::uint8_t> EncodePresetFile(const PresetFile& file);

} // namespace render
