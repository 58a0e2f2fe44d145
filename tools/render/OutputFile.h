#pragma once
// The render's output: staged, in the chosen format, mono or stereo.
#include "AudioFiles.h"
#include "StagedFile.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace render {

enum class ChannelMode {
    Auto,   // mono while the plug-in's two outputs are identical, stereo from the first difference
    Mono,   // the two outputs averaged
    Stereo, // both outputs as they are
};

class OutputFile {
public:
    // "-" writes to stdout. An existing read-only file is refused unless `force`.
    OutputFile(const std::filesystem::path& target, OutputFormat format, int sampleRate, ChannelMode mode, bool force);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Two channels of `frames` samples.
    void Write(const std::vector<std::vector<double>>& stereo, std::size_t frames);
    void Commit();

    std::string Label() const { return FileLabel(staged_.Target(), true); }
    std::string Format() const { return encoder_->Format(); }
    int Channels() const { return encoder_->Channels(); }
    bool Clips() const { return encoder_->Clips(); }
    std::int64_t Clipped() const { return clippedBefore_ + encoder_->Clipped(); }

private:
    // What was written as mono becomes the first part of a stereo file.
    void BecomeStereo();

    StagedFile staged_;
    OutputFormat format_;
    int sampleRate_;
    ChannelMode mode_;
    std::unique_ptr<AudioEncoder> encoder_;
    std::int64_t clippedBefore_ = 0;
    std::vector<std::vector<double>> mono_;
};

} // namespace render
