#pragma once
// The X server's resource database (what `xrdb` sets, Xft.dpi among it) set
// for one test and put back after it, so the program's other tests keep 100 %.
// Needs the xrdb program (Debian: x11-xserver-utils).
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

class ScopedXResources {
public:
    ScopedXResources()
    {
        // A server just started by xvfb-run may still be refusing connections;
        // and Xvfb forgets its resources when its last client leaves, so one
        // connection is held while the test runs.
        for (int attempt = 0; attempt < 20 && !holder; ++attempt) {
            if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            holder = XOpenDisplay(nullptr);
        }
        const std::string unique = std::to_string(reinterpret_cast<std::uintptr_t>(this));
        saved = std::filesystem::temp_directory_path() / ("tarnwell-xrdb-saved-" + unique);
        wanted = std::filesystem::temp_directory_path() / ("tarnwell-xrdb-" + unique);
        usable = holder && Xrdb("-query > '" + saved.string() + "'") == 0;
    }
    ~ScopedXResources()
    {
        if (usable) Xrdb("-load '" + saved.string() + "'");
        std::error_code ignored;
        std::filesystem::remove(saved, ignored);
        std::filesystem::remove(wanted, ignored);
        if (holder) XCloseDisplay(holder);
    }
    ScopedXResources(const ScopedXResources&) = delete;
    ScopedXResources& operator=(const ScopedXResources&) = delete;

    // False without a display or without xrdb.
    bool Usable() const { return usable; }
    // Replaces the server's resources with `text`; connections opened from now on see it.
    bool Set(const std::string& text)
    {
        std::ofstream(wanted, std::ios::trunc) << text;
        return Xrdb("-load '" + wanted.string() + "'") == 0;
    }

private:
    static int Xrdb(const std::string& arguments) { return std::system(("xrdb -nocpp " + arguments).c_str()); }

    Display* holder = nullptr;
    std::filesystem::path saved;
    std::filesystem::path wanted;
    bool usable = false;
};
