#include "UserScaleSetting.h"

#include "EditorScale.h"
#include "TypedNumber.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <process.h>
#include <shlobj.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

// The platform's part: where user settings live, and a number that tells this
// process's temporary files from another's.
#ifdef _WIN32
fs::path UserSettingsFolder()
{
    fs::path base;
    if (const wchar_t* appData = _wgetenv(L"APPDATA"); appData && *appData) base = appData;
    if (!base.is_absolute()) {
        wchar_t shell[MAX_PATH] = {};
        if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, shell) != S_OK) return {};
        base = shell;
    }
    return base.is_absolute() ? base / L"Tarnwell" : fs::path();
}

static unsigned long ProcessNumber() { return static_cast<unsigned long>(_getpid()); }
#else
fs::path UserSettingsFolder()
{
    // A relative folder would depend on the host's working directory.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return fs::path(config) / "tarnwell";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return fs::path(home) / ".config" / "tarnwell";
    return {};
}

static unsigned long ProcessNumber() { return static_cast<unsigned long>(getpid()); }
#endif

namespace {

constexpr const char* kFileName = "editor.cfg";
constexpr std::string_view kScaleKey = "scale";
constexpr std::string_view kFollowHost = "host";
constexpr const char* kHeading =
    "# Tarnwell's editor. scale: its size, 1 to 3 (1.5 is 150 %), or host to follow the host.";
// Far above what this code writes: a bigger file is not ours.
constexpr std::size_t kMostFileBytes = 4096;

std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The setting a line names ("" for none) and its value.
struct Setting {
    std::string_view key;
    std::string_view value;
};
Setting SettingOf(std::string_view line)
{
    const std::size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string_view::npos) return {};
    return {Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1))};
}

// The file's lines; nullopt when it is missing, unreadable, too long or holds
// bytes no text has.
std::optional<std::vector<std::string>> ReadSettingLines(const fs::path& file)
{
    // Opening a pipe or a device could wait forever on the host's thread.
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(kMostFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMostFileBytes) return std::nullopt;
    for (const unsigned char c : text)
        if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F) return std::nullopt;

    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return lines;
}

std::optional<double> ScaleFromText(std::string_view value)
{
    double factor = 0.0;
    if (!ReadTypedNumber(value, factor) || factor < kSmallestScale || factor > kLargestScale) return std::nullopt;
    return NearestScaleStep(factor);
}

// Written with to_chars, so the decimal point is a point in every locale.
std::string ScaleText(std::optional<double> choice)
{
    if (!choice) return std::string(kFollowHost);
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, NearestScaleStep(*choice));
    return error == std::errc() ? std::string(text, end) : std::string(kFollowHost);
}

// Writes a temporary file in the same folder and renames it over `file`: the
// file is always the old one or the new one, never part of either.
bool ReplaceFile(const fs::path& file, const std::string& text)
{
    static std::atomic<unsigned> writes{0};
    fs::path temporary = file;
    // Named for the process and the write: two hosts choosing at once each
    // rename a whole file of their own.
    std::string suffix = std::to_string(ProcessNumber());
    suffix += '-';
    suffix += std::to_string(writes++);
    temporary += "." + suffix + ".tmp";
    std::error_code ec;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, file, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace

std::optional<double> ReadChosenScale(const fs::path& folder)
{
    if (folder.empty()) return std::nullopt;
    const std::optional<std::vector<std::string>> lines = ReadSettingLines(folder / kFileName);
    if (!lines) return std::nullopt;
    std::optional<double> chosen;
    for (const std::string& line : *lines)
        if (const Setting s = SettingOf(line); s.key == kScaleKey) chosen = ScaleFromText(s.value);
    return chosen;
}

bool WriteChosenScale(const fs::path& folder, std::optional<double> choice)
{
    if (folder.empty()) return false;
    if (choice && !(*choice >= kSmallestScale && *choice <= kLargestScale)) return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) return false;

    const fs::path file = folder / kFileName;
    // Other settings of a readable file stay; a damaged one is replaced.
    std::vector<std::string> lines = ReadSettingLines(file).value_or(std::vector<std::string>{});
    std::erase_if(lines, [](const std::string& line) { return SettingOf(line).key == kScaleKey; });
    if (lines.empty()) lines.emplace_back(kHeading);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    text += std::string(kScaleKey) + "=" + ScaleText(choice) + "\n";
    return ReplaceFile(file, text);
}

std::optional<double> ReadChosenScale() { return ReadChosenScale(UserSettingsFolder()); }

bool WriteChosenScale(std::optional<double> choice) { return WriteChosenScale(UserSettingsFolder(), choice); }
