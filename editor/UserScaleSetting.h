#pragma once
// The editor size the user chose from its menu, kept for every instance of the
// plug-in in one small file of the user's settings folder, never in a host's
// project. No choice (nullopt) means the editor follows the host's and the
// system's scale.
//
// The file, editor.cfg, is text with one setting a line ("scale=1.5", or
// "scale=host" for no choice); lines other than the scale's are kept when it is
// rewritten. A hand-edited value between the steps counts as the nearest step
// (1.3 as 1.25); one outside 100 % … 300 % is no choice, as is a file that is
// missing, unreadable, longer than a settings file gets or not text. Reading
// never rewrites the file: it changes only when the user chooses.
#include <filesystem>
#include <optional>

// %APPDATA%\Tarnwell on Windows; ${XDG_CONFIG_HOME:-$HOME/.config}/tarnwell
// elsewhere. Empty when the environment names no absolute folder (nor, on
// Windows, the shell).
std::filesystem::path UserSettingsFolder();

// The choice kept in `folder`.
std::optional<double> ReadChosenScale(const std::filesystem::path& folder);
// Keeps the choice in `folder`, which is created if needed. The new file is
// written beside the old one and renamed over it, so an interrupted write leaves
// the old file whole. False, with nothing changed, when that fails or when
// `choice` is not between 1.0 and 3.0.
bool WriteChosenScale(const std::filesystem::path& folder, std::optional<double> choice);

// The same in UserSettingsFolder().
std::optional<double> ReadChosenScale();
bool WriteChosenScale(std::optional<double> choice);
