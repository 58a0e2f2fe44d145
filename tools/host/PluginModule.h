#pragma once
// A VST 2 plug-in library loaded by path, with its entry point found by name.
#include "EntryPoint.h"

#include <string>

namespace vsthost {

enum class LoadProblem {
    None,
    CannotLoad,   // missing file, not a library, or a dependency the system loader could not find
    NoEntryPoint, // a library, but it exports neither VSTPluginMain nor main
};

// The library stays loaded until Unload or the end of this object; instances made
// from it must be closed before that.
class PluginModule {
public:
    PluginModule() = default;
    explicit PluginModule(const std::string& path) { Load(path); }
    ~PluginModule() { Unload(); }
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Loads the library and finds VSTPluginMain, or main where only that is
    // exported. A relative path is taken from the current folder, never searched
    // for in the system's library folders. False, with Problem() and Error() telling
    // why, when the library does not load or has no entry point; nothing stays
    // loaded then.
    bool Load(const std::string& path);
    void Unload();

    bool Loaded() const { return entry != nullptr; }
    EntryProc Entry() const { return entry; }
    // Any other exported name, or null.
    void* Symbol(const char* name) const;
    // The system's handle (HMODULE on Windows, the dlopen handle elsewhere).
    void* NativeHandle() const { return handle; }
    // The absolute path the library was loaded from.
    const std::string& Path() const { return path; }
    LoadProblem Problem() const { return problem; }
    // Why Load failed, naming the file: the system loader's own words for CannotLoad.
    const std::string& Error() const { return error; }

private:
    // The system loader, one source file per platform.
    static void* OpenLibrary(const std::string& path, std::string& error);
    static void* FindSymbol(void* handle, const char* name);
    static void CloseLibrary(void* handle);

    std::string path;
    std::string error;
    LoadProblem problem = LoadProblem::None;
    void* handle = nullptr;
    EntryProc entry = nullptr;
};

} // namespace vsthost
