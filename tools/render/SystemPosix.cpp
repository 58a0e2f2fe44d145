#include "Interrupt.h"
#include "System.h"

#include <csignal>
#include <system_error>
#include <unistd.h>

namespace render {
namespace {

void OnSignal(int signal)
{
    interrupt_detail::RemoveAll([](const char* path) { unlink(path); });
    static const char message[] = "\ntarnwell-render: interrupted; the unfinished output was removed\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(signal == SIGTERM ? kTerminatedExitCode : kInterruptedExitCode);
}

} // namespace

void InstallInterruptHandlers()
{
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Both handled alike: whichever arrives first finishes the tool.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A reader that goes away shows as a write error, which is reported and
    // cleaned up like any other, instead of ending the tool silently.
    std::signal(SIGPIPE, SIG_IGN);
}

std::filesystem::path ExecutablePath()
{
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self;
}

const char* PluginFileName() { return "Tarnwell.so"; }

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

void SetBinaryMode(std::FILE*) {}

} // namespace render
