#pragma once
// Ctrl-C and termination: temporary output files are removed and the tool exits
// as shells report the signal (130 for Ctrl-C, 143 for SIGTERM), leaving any
// older output untouched.
#include <filesystem>

namespace render {

inline constexpr int kInterruptedExitCode = 130; // 128 + SIGINT
inline constexpr int kTerminatedExitCode = 143;  // 128 + SIGTERM

// Installs the handlers for SIGINT and SIGTERM (on Windows the console's Ctrl-C
// and Ctrl-Break, and its close, log-off and shut-down events, which end the tool
// as SIGTERM does). Call once, early.
void InstallInterruptHandlers();

// A file the handlers remove when the tool is interrupted, from registration
// until the registration object ends. Few files are registered at a time; a
// path beyond the handler's room is simply not removed by it.
class RemoveOnInterrupt {
public:
    explicit RemoveOnInterrupt(const std::filesystem::path& path);
    ~RemoveOnInterrupt();
    RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
    RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;

private:
    int slot_ = -1;
};

// What the platform handlers share: slots of fixed storage, so the handler
// needs no allocation and no lock.
namespace interrupt_detail {
constexpr int kSlots = 8;
constexpr int kPathBytes = 4096;
int Claim(const char* path);
void Release(int slot);
// Calls `remove` for every registered file; safe inside a signal handler when
// `remove` is.
void RemoveAll(void (*remove)(const char* path));
} // namespace interrupt_detail

} // namespace render
