#pragma once
// Points the user's settings folder (XDG_CONFIG_HOME, or APPDATA on Windows) at
// a fresh empty folder while it lives, so a test sees no choice the machine's
// user made and leaves none behind.
#include "ScopedVariable.h"

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class ScopedUserSettings {
public:
    ScopedUserSettings() : folder(MakeFolder()), variable(kVariable, folder.string().c_str()) {}
    ~ScopedUserSettings()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    ScopedUserSettings(const ScopedUserSettings&) = delete;
    ScopedUserSettings& operator=(const ScopedUserSettings&) = delete;

    // Where the editor keeps its settings under this folder.
    std::filesystem::path EditorSettingsFile() const
    {
#ifdef _WIN32
        return folder / "Tarnwell" / "editor.cfg";
#else
        return folder / "tarnwell" / "editor.cfg";
#endif
    }

private:
#ifdef _WIN32
    static constexpr const char* kVariable = "APPDATA";
#else
    static constexpr const char* kVariable = "XDG_CONFIG_HOME";
#endif
    static std::filesystem::path MakeFolder()
    {
        std::random_device random;
        auto made = std::filesystem::temp_directory_path() / ("tarnwell-settings-" + std::to_string(random()));
        std::filesystem::create_directories(made);
        return made;
    }

    std::filesystem::path folder;
    ScopedVariable variable;
};
