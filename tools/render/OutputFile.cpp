/*
 * Writes the render's two channels through an encoder into a staged temporary file, as mono or
 * stereo, and publishes it on Commit. In Auto mode the encoder starts with one channel. The first
 * block whose channels differ makes BecomeStereo close that file, move it aside and start a
 * two-channel encoder that first appends the mono samples duplicated. Clips counted before the
 * switch are kept in clippedBefore_, so Clipped covers the whole file.
 */
#include "OutputFile.h"

#include "Failure.h"
#include "FileNames.h"

#include <algorithm>
#include <system_error>

namespace render {

// A raw container is always written as stereo, whatever mode was asked.
OutputFile::OutputFile(const std::filesystem::path& target, OutputFormat format, int sampleRate, ChannelMode mode,
                       bool force)
    : staged_(target, force), format_(format), sampleRate_(sampleRate),
      mode_(format.container == Container::Raw ? ChannelMode::Stereo : mode), mono_(1)
{
    // Only Stereo opens two channels; Auto and Mono start with one.
    encoder_ = CreateEncoder(staged_.Temp(), format_, sampleRate_, mode_ == ChannelMode::Stereo ? 2 : 1);
}

void OutputFile::Write(const std::vector<std::vector<double>>& stereo, std::size_t frames)
{
    const auto left = stereo[0].begin(), right = stereo[1].begin();
    const auto n = static_cast<std::ptrdiff_t>(frames);
    // Only this block's frames are compared; after the switch mode_ is Stereo and the check stops.
    if (mode_ == ChannelMode::Auto && !std::equal(left, left + n, right)) BecomeStereo();
    switch (mode_) {
    case ChannelMode::Stereo: encoder_->Write(stereo, frames); break;
    case ChannelMode::Auto: encoder_->Write(stereo, frames); break; // reads the first channel only
    case ChannelMode::Mono:
        mono_[0].resize(frames);
        // For example, 0.2 and 0.6 are written as 0.4.
        for (std::size_t i = 0; i < frames; ++i) mono_[0][i] = 0.5 * (stereo[0][i] + stereo[1][i]);
        encoder_->Write(mono_, frames);
        break;
    }
}

void OutputFile::BecomeStereo()
{
    encoder_->Finish();
    std::filesystem::path monoPath = staged_.Temp();
    monoPath += ".mono";
    ScratchFile mono(monoPath);
    std::error_code ec;
    // The mono file moves aside first so the new encoder can reuse the same temporary path.
    std::filesystem::rename(staged_.Temp(), mono.Path(), ec);
    if (ec) throw Failure("cannot write " + Quoted(mono.Path()) + ": " + ec.message());
    // Each clipped mono sample is a clipped sample in both channels now.
    clippedBefore_ += 2 * encoder_->Clipped();
    encoder_ = CreateEncoder(staged_.Temp(), format_, sampleRate_, 2);
    encoder_->AppendDuplicated(mono.Path());
    mode_ = ChannelMode::Stereo;
}

void OutputFile::Commit()
{
    encoder_->Finish();
    staged_.Commit();
}

} // namespace render
