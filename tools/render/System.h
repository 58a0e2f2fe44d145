#pragma once
// What the tool needs of the operating system, one source per platform.
#include <cstdio>
#include <filesystem>

namespace render {

// The running program's own file; empty when the system cannot tell.
std::filesystem::path ExecutablePath();
// The plug-in library's file name on this system: "Tarnwell.so", "Tarnwell.dll".
const char* PluginFileName();
bool IsTerminal(std::FILE* stream);
// Audio through stdin and stdout must pass byte for byte.
void SetBinaryMode(std::FILE* stream);

} // namespace render
