// The editor's ways out to the desktop on Linux: the host's and the plug-in's
// folders, and web pages through the desktop's opener. Without a dialog
// toolkit there is no file or colour chooser to show: those ask nothing and
// answer "cancelled".
#include "EditorNativeX11.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

void ClearText(char* out, int outSize)
{
    if (out && outSize > 0) out[0] = '\0';
}

// The folder of a file path, with its trailing '/'; empty when the path has no
// folder part or ends in '/'.
void CopyFolder(const std::string& path, char* out, int outSize)
{
    ClearText(out, outSize);
    const std::size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos || slash + 1 == path.size()) return;
    if (!out || outSize <= 0 || slash + 1 >= static_cast<std::size_t>(outSize)) return; // would not fit whole
    std::memcpy(out, path.data(), slash + 1);
    out[slash + 1] = '\0';
}

std::string ModulePath(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved)) return resolved;
    return info.dli_fname;
}

} // namespace

void* IEditorWindow::LibraryModule()
{
    // The load address of the library this code is in: the module's identity on Linux.
    static void* const base = [] {
        Dl_info info{};
        return dladdr(reinterpret_cast<const void*>(&IEditorWindow::LibraryModule), &info) ? info.dli_fbase
                                                                                           : nullptr;
    }();
    return base;
}

void IEditorWindow::HostDirectory(char* out, int outSize)
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        ClearText(out, outSize);
        return;
    }
    CopyFolder(std::string(path, static_cast<std::size_t>(length)), out, outSize);
}

void IEditorWindow::PluginDirectory(char* out, int outSize)
{
    const void* inModule = ModuleHandle() ? ModuleHandle() : reinterpret_cast<const void*>(&LibraryModule);
    CopyFolder(ModulePath(inModule), out, outSize);
}

void IEditorWindow::AskForFile(char* out, int outSize, int, const char*) { ClearText(out, outSize); }

bool IEditorWindow::AskForColor(IColorARGB&, const char*) { return false; }

bool IEditorWindow::OpenWebPage(const char* url, const char*, const char* confirmation, const char*)
{
    // A page the user was meant to confirm is not opened unasked; there is no
    // dialog to ask with. A url that looks like an option is not passed on.
    if (confirmation && *confirmation) return false;
    if (!url || !*url || url[0] == '-') return false;
    x11::ReapLaunched(*native);
    char program[] = "xdg-open";
    std::string page = url;
    char* arguments[] = {program, page.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, arguments, environ) != 0) return false;
    native->launched.push_back(child);
    return true;
}

namespace x11 {

void ReapLaunched(IEditorWindow::Native& n)
{
    for (std::size_t i = 0; i < n.launched.size();) {
        const pid_t done = waitpid(n.launched[i], nullptr, WNOHANG);
        // Reaped, or not ours to reap any more (a host that collects every child).
        if (done != 0) n.launched.erase(n.launched.begin() + static_cast<std::ptrdiff_t>(i));
        else ++i;
    }
}

} // namespace x11
