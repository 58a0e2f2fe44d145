// The Windows library's load-time entry: it remembers the library's own module,
// where the editor finds its window class owner and its image resources.
#include "IEditorWindow.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD, LPVOID)
{
    IEditorWindow::SetLibraryModule(module);
    return TRUE;
}
