/*
 * Converts a source's sample rate with libsamplerate by wrapping it in another AudioSource that
 * pulls the wrapped source in chunks of up to 4096 frames. Read fetches a new chunk only when the
 * previous one is used up, interleaves it as floats for src_process, and splits the interleaved
 * output back into per-channel doubles. The converter's state carries over between Read calls, so
 * frames come out strictly in order. Once the input ends, later calls drain the converter's tail
 * until a pass yields nothing.
 */
#include "Failure.h"
#include "Resampler.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

namespace render {
namespace {

// Lets unique_ptr release the converter state through src_delete.
struct StateDeleter {
    void operator()(SRC_STATE* state) const noexcept { src_delete(state); }
};

class ResampledSource final : public AudioSource {
public:
    // Member order matters here: source_ is declared before channels_, so source_->Channels()
    // reads the source that has just been moved in.
    ResampledSource(std::unique_ptr<AudioSource> source, int fromRate, int toRate, ResampleQuality quality)
        : source_(std::move(source)), toRate_(toRate), ratio_(static_cast<double>(toRate) / fromRate),
          channels_(source_->Channels())
    {
        int error = 0;
        // Best selects SRC_SINC_BEST_QUALITY and Good selects SRC_SINC_MEDIUM_QUALITY; the state
        // is sized for the source's channel count.
        state_.reset(src_new(quality == ResampleQuality::Best ? SRC_SINC_BEST_QUALITY : SRC_SINC_MEDIUM_QUALITY, channels_, &error));
        if (!state_) throw Failure(std::string("cannot convert the sample rate: ") + src_strerror(error));
        // The ratio is checked only after the state exists, so an unusable ratio is reported as a
        // usage error rather than a converter failure.
        if (!src_is_valid_ratio(ratio_))
            throw UsageError("cannot convert " + std::to_string(fromRate) + " Hz to " + std::to_string(toRate) +
                             " Hz: the ratio is out of range");
        // One 4096-frame buffer per channel for Refill to read into.
        in_.assign(static_cast<std::size_t>(channels_), std::vector<double>(kChunk));
    }
    int Channels() const override { return channels_; }
    int SampleRate() const override { return toRate_; }
    std::int64_t Frames() const override
    {
        const std::int64_t n = source_->Frames();
        // The length is scaled and rounded: 44100 frames at 44100 to 48000 Hz gives 48000. A
        // negative length, meaning unknown, stays -1.
        return n < 0 ? -1 : static_cast<std::int64_t>(std::llround(static_cast<double>(n) * ratio_));
    }
    std::optional<SampleFormat> StoredFormat() const override { return source_->StoredFormat(); }
    std::string Description() const override { return source_->Description(); }
    std::string Shortfall() const override { return source_->Shortfall(); }
    std::size_t Read(std::vector<std::vector<double>>& channels, std::size_t maxFrames) override
    {
        const auto ch = static_cast<std::size_t>(channels_);
        outInterleaved_.resize(maxFrames * ch);
        std::size_t produced = 0;
        // Each pass feeds what is left of the current chunk. src_process may use only part of it,
        // and consumed_ and pending_ carry the rest into the next pass.
        while (produced < maxFrames && !finished_) {
            if (pending_ == 0 && !endOfInput_) Refill();
            SRC_DATA data{};
            data.data_in = inInterleaved_.data() + consumed_ * ch;
            data.input_frames = static_cast<long>(pending_);
            data.data_out = outInterleaved_.data() + produced * ch;
            data.output_frames = static_cast<long>(maxFrames - produced);
            // Once set, this tells the converter to flush the frames it still holds.
            data.end_of_input = endOfInput_ ? 1 : 0;
            data.src_ratio = ratio_;
            if (const int error = src_process(state_.get(), &data))
                throw Failure(std::string("cannot convert the sample rate: ") + src_strerror(error));
            consumed_ += static_cast<std::size_t>(data.input_frames_used);
            pending_ -= static_cast<std::size_t>(data.input_frames_used);
            produced += static_cast<std::size_t>(data.output_frames_gen);
            // Finished only when input has ended, nothing is pending and a pass yields no frames,
            // so the tail is read out first.
            if (endOfInput_ && pending_ == 0 && data.output_frames_gen == 0) finished_ = true;
        }
        // The caller's per-channel buffers are indexed directly and must each hold at least
        // maxFrames.
        for (std::size_t i = 0; i < produced; ++i)
            for (std::size_t c = 0; c < ch; ++c) channels[c][i] = outInterleaved_[i * ch + c];
        return produced;
    }

private:
    static constexpr std::size_t kChunk = 4096;

    void Refill()
    {
        const auto ch = static_cast<std::size_t>(channels_);
        const std::size_t got = source_->Read(in_, kChunk);
        // A zero-frame read marks the end of input; the empty chunk still resets pending_, so the
        // next pass flushes.
        if (got == 0) endOfInput_ = true;
        inInterleaved_.resize(got * ch);
        for (std::size_t i = 0; i < got; ++i)
            for (std::size_t c = 0; c < ch; ++c) inInterleaved_[i * ch + c] = static_cast<float>(in_[c][i]);
        consumed_ = 0;
        pending_ = got;
    }

    std::unique_ptr<AudioSource> source_;
    int toRate_;
    double ratio_;
    int channels_;
    std::unique_ptr<SRC_STATE, StateDeleter> state_;
    std::vector<std::vector<double>> in_;
    std::vector<float> inInterleaved_;
    std::vector<float> outInterleaved_;
    // consumed_ is the frame offset into inInterleaved_; pending_ counts the frames after it not
    // yet used.
    std::size_t consumed_ = 0;
    std::size_t pending_ = 0;
    bool endOfInput_ = false;
    bool finished_ = false;
};

} // namespace

std::unique_ptr<AudioSource> Resample(std::unique_ptr<AudioSource> source, int fromRate, int toRate,
                                      ResampleQuality quality)
{
    return std::make_unique<ResampledSource>(std::move(source), fromRate, toRate, quality);
}

std::string ResamplerVersion() { return src_get_version(); }

} // namespace render
