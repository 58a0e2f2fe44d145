#pragma once
// The plug-in's state kept between runs, in the user's settings folder. The file
// holds the current preset's index and the plug-in's state chunk, with a check
// sum, so a damaged file is recognised instead of loaded.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace play {

struct SavedState {
    std::int32_t program = 0;
    std::vector<std::uint8_t> chunk;
};

class StateFile {
public:
    // `uniqueId` is the plug-in's: a file written for another plug-in is not loaded.
    StateFile(std::filesystem::path path, std::int32_t uniqueId) : path_(std::move(path)), uniqueId_(uniqueId) {}

    // ${XDG_CONFIG_HOME:-$HOME/.config}/tarnwell/tarnwell-play.state; empty when
    // neither variable gives a folder.
    static std::filesystem::path DefaultPath();

    const std::filesystem::path& Path() const { return path_; }

    enum class Found { Nothing, State, Damaged };
    struct Reading {
        Found found = Found::Nothing;
        SavedState state;
        std::string problem; // what is wrong with a damaged file
    };
    Reading Read() const;

    // Renames a damaged file to <name>.damaged, replacing an older one, so it is
    // neither loaded nor reported again; returns the new name.
    std::filesystem::path SetAside() const;

    // Writes a temporary file beside the real one, flushes it to the disk and
    // renames it over the real one, so the file is always either the old state
    // or the new one. Throws render::Failure when it cannot.
    void Write(const SavedState& state) const;

private:
    std::filesystem::path path_;
    std::int32_t uniqueId_;
};

} // namespace play
