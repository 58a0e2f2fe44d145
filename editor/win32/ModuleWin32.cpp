// The library's own module: where the window class is registered and the image
// resources live.
#include "EditorNativeWin32.h"

#include "ImageResources.h"

#include <atomic>

namespace {
std::atomic<void*> libraryModule{nullptr};
} // namespace

void IEditorWindow::SetLibraryModule(void* module) { libraryModule.store(module, std::memory_order_release); }

void* IEditorWindow::LibraryModule()
{
    if (void* module = libraryModule.load(std::memory_order_acquire)) return module;
    // Linked into a program rather than the plug-in library, no DllMain ran:
    // the module is the one holding this code.
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&IEditorWindow::LibraryModule), &self);
    return self;
}

IPixelSurface* IEditorWindow::LoadResourceImage(int id, const char* name)
{
    return LoadImageResource(moduleHandle, id, name);
}
