// The system loader on Windows.
#include "PluginModule.h"

#include <windows.h>

#include <bit>

namespace vsthost {
namespace {

std::string LastSystemError()
{
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = n && text ? std::string(text, n) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    // Texts like "%1 is not a valid Win32 application" expect the file name inserted.
    for (std::size_t at; (at = message.find("%1")) != std::string::npos;) message.replace(at, 2, "the file");
    return message;
}

} // namespace

void* PluginModule::OpenLibrary(const std::string& path, std::string& error)
{
    // No message boxes for missing dependencies: the caller reports the failure.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(path.c_str());
    SetErrorMode(oldMode);
    if (!module) error = path + ": " + LastSystemError();
    return module;
}

void* PluginModule::FindSymbol(void* handle, const char* name)
{
    return std::bit_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void PluginModule::CloseLibrary(void* handle)
{
    FreeLibrary(static_cast<HMODULE>(handle));
}

} // namespace vsthost
