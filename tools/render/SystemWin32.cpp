/*
 * The Windows side of the system layer. A console control handler deletes the registered
 * unfinished files and exits, and the executable path, console test and binary mode come from
 * Win32 and C runtime calls.
 */
#include "Interrupt.h"
#include "System.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

namespace render {
namespace {

// Runs on a thread of its own, which the system starts for the console event.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    interrupt_detail::RemoveAll([](const char* path) { DeleteFileA(path); });
    std::fputs("\ntarnwell-render: interrupted; the unfinished output was removed\n", stderr);
    const bool keyboard = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    // Ctrl+C and Ctrl+Break exit as interrupts; any other console event, such as closing the
    // window, exits as termination.
    ExitProcess(keyboard ? kInterruptedExitCode : kTerminatedExitCode);
}

} // namespace

void InstallInterruptHandlers() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

std::filesystem::path ExecutablePath()
{
    char buffer[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // A count that reaches the buffer size means the name was cut short, so that case also returns
    // empty.
    if (n == 0 || n >= sizeof buffer) return {};
    return std::filesystem::path(std::string(buffer, n));
}

const char* PluginFileName() { return "Tarnwell.dll"; }

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

// Stops the runtime from translating line endings inside audio bytes.
void SetBinaryMode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

} // namespace render
