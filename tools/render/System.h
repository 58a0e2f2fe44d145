#pragma once
// What the tool needs of the operating system, one source per platform.
#include <cstdio>
#include <filesystem>

namespace render {

// The running program's own file; empty when the system cannot tell.
std::filesystem::path ExecutablePath();
bool IsTerminal(std::FILE* stream);
// Audio through stdin and stdout must pass byte for byte.
void SetBinaryMode(std::FILE* stream);

} // namespace render
