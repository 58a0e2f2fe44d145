#pragma once
// How messages show file names, and the extension that picks a file's format.
#include <cctype>
#include <filesystem>
#include <string>

namespace render {

inline std::string Quoted(const std::filesystem::path& path)
{
    // Appended piece by piece: GCC 12 warns falsely about "'" + text + "'".
    std::string text(1, '\'');
    text += path.string();
    text += '\'';
    return text;
}

// ".wav" for "Take.WAV".
inline std::string LowerExtension(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// "-" names standard input or output.
inline bool IsStdio(const std::filesystem::path& path) { return path == "-"; }

// How messages name a file: 'take.wav', or stdin and stdout.
inline std::string FileLabel(const std::filesystem::path& path, bool output)
{
    if (IsStdio(path)) return output ? "stdout" : "stdin";
    return Quoted(path);
}

} // namespace render
