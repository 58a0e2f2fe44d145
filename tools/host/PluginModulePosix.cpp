// The system loader on Linux.
#include "PluginModule.h"

#include <dlfcn.h>

namespace vsthost {

void* PluginModule::OpenLibrary(const std::string& path, std::string& error)
{
    // RTLD_LOCAL: two plug-ins built from the same sources must not share symbols.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = why ? why : "dlopen failed";
    }
    return library;
}

void* PluginModule::FindSymbol(void* handle, const char* name)
{
    return dlsym(handle, name);
}

void PluginModule::CloseLibrary(void* handle)
{
    dlclose(handle);
}

} // namespace vsthost
