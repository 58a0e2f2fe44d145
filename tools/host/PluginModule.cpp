#include "PluginModule.h"

#include <bit>
#include <filesystem>
#include <system_error>

namespace vsthost {

bool PluginModule::Load(const std::string& given)
{
    Unload();
    // Absolute, so that the loader does not look for a bare name in its own folders.
    std::error_code ec;
    path = std::filesystem::absolute(std::filesystem::path(given), ec).string();
    if (ec) path = given;

    handle = OpenLibrary(path, error);
    if (!handle) {
        problem = LoadProblem::CannotLoad;
        return false;
    }
    // Older plug-ins export only the second name.
    for (const char* name : {"VSTPluginMain", "main"}) {
        if (void* symbol = FindSymbol(handle, name)) {
            entry = std::bit_cast<EntryProc>(symbol);
            return true;
        }
    }
    CloseLibrary(handle);
    handle = nullptr;
    problem = LoadProblem::NoEntryPoint;
    error = path + " exports neither VSTPluginMain nor main";
    return false;
}

void PluginModule::Unload()
{
    if (handle) CloseLibrary(handle);
    handle = nullptr;
    entry = nullptr;
    problem = LoadProblem::None;
    error.clear();
}

void* PluginModule::Symbol(const char* name) const
{
    return handle ? FindSymbol(handle, name) : nullptr;
}

} // namespace vsthost
