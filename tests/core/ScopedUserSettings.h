#pragma once
// Points the user's settings folder (XDG_CONFIG_HOME, or APPDATA on Windows) at
// a fresh empty folder while it lives, so a test sees no choice the machine's
// user made and leaves none behind.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

class ScopedUserSettings {
public:
    ScopedUserSettings()
    {
        std::random_device random;
        folder = std::filesystem::temp_directory_path() / ("tarnwell-settings-" + std::to_string(random()));
        std::filesystem::create_directories(folder);
        if (const char* old = std::getenv(kVariable)) previous = old;
        Set(folder.string());
    }
    ~ScopedUserSettings()
    {
        if (previous) Set(*previous);
        else Unset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    ScopedUserSettings(const ScopedUserSettings&) = delete;
    ScopedUserSettings& operator=(const ScopedUserSettings&) = delete;

    const std::filesystem::path& Folder() const { return folder; }

private:
#ifdef _WIN32
    static constexpr const char* kVariable = "APPDATA";
    static void Set(const std::string& value) { _putenv_s(kVariable, value.c_str()); }
    static void Unset() { _putenv_s(kVariable, ""); }
#else
    static constexpr const char* kVariable = "XDG_CONFIG_HOME";
    static void Set(const std::string& value) { setenv(kVariable, value.c_str(), 1); }
    static void Unset() { unsetenv(kVariable); }
#endif

    std::filesystem::path folder;
    std::optional<std::string> previous;
};
