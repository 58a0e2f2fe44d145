/*
 * Runs a source through a plug-in in blocks and writes the result, through a chain of AudioSource
 * stages that each pull from the one before. Without oversampling, the chain is the counted source
 * feeding PluginStage. With oversampling, the counted source is resampled up to rate times
 * oversample, processed, resampled back, and then InputLength trims or pads the result to the
 * count the CountedSource saw. PluginStage and Render add to the same RenderStats: input energies
 * before the plug-in, and peak and sum of squares after the output gain. The dB helpers turn those
 * sums into the figures the report shows.
 */
#include "Render.h"

#include "Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace render {

double RenderStats::PeakDb() const
{
    // A peak of 1.0 is 0 dB and 0.5 is about -6.02 dB; a zero peak gives minus infinity rather
    // than the log of zero.
    return peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

double RenderStats::RmsDb() const
{
    if (frames <= 0 || sumOfSquares <= 0.0) return -std::numeric_limits<double>::infinity();
    // The mean square divides by 2 * frames because sumOfSquares covers both channels. A
    // full-scale square wave in both channels sums to 2 * frames and so gives 0 dB.
    return 10.0 * std::log10(sumOfSquares / (2.0 * static_cast<double>(frames)));
}

std::optional<double> RenderStats::SumLossDb() const
{
    const double louder = std::max(inputEnergy[0], inputEnergy[1]);
    // Gives no value unless the input was stereo and at least one channel had energy. A sum that
    // cancelled to nothing gives minus infinity.
    if (inputChannels != 2 || louder <= 0.0) return std::nullopt;
    if (summedEnergy <= 0.0) return -std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(summedEnergy / louder);
}

std::string FormatDb(double db)
{
    // Non-finite values are printed as the text -inf or inf rather than in printf's own spelling.
    if (!std::isfinite(db)) return db < 0 ? "-inf" : "inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", db);
    return text;
}

// -6 dB gives about 0.501, and +20 dB gives 10.
double DbToGain(double db) { return std::pow(10.0, db / 20.0); }

namespace {

// The caller's source, counted: how many frames it gave, and whether it has ended.
class CountedSource final : public AudioSource {
public:
    // Render keeps a reference to this stage after ownership moves into the chain. The chain must
    // therefore outlive every Count and Ended read that InputLength makes.
    explicit CountedSource(AudioSource& source) : source_(source) {}
    int Channels() const override { return source_.Channels(); }
    int SampleRate() const override { return source_.SampleRate(); }
    std::int64_t Frames() const override { return source_.Frames(); }
    std::size_t Read(std::vector<std::vector<double>>& channels, std::size_t maxFrames) override
    {
        const std::size_t n = source_.Read(channels, maxFrames);
        count_ += static_cast<std::int64_t>(n);
        // Only a read of zero frames marks the end. From then on, Count is the number of frames
        // the source actually gave.
        if (n == 0) ended_ = true;
        return n;
    }
    std::int64_t Count() const { return count_; }
    bool Ended() const { return ended_; }

private:
    AudioSource& source_;
    std::int64_t count_ = 0;
    bool ended_ = false;
};

// The input as the plug-in takes it (gain, channel choice), through the
// plug-in: two channels, non-finite samples replaced by silence.
class PluginStage final : public AudioSource {
public:
    // block_ bounds every read, so the buffers sized here are large enough for any call.
    PluginStage(PluginInstance& plugin, std::unique_ptr<AudioSource> source, const RenderSetup& setup, int rate,
                RenderStats& stats)
        : plugin_(plugin), source_(std::move(source)), setup_(setup), rate_(rate), stats_(stats),
          block_(static_cast<std::size_t>(setup.blockSize)), read_(2, std::vector<double>(block_, 0.0)),
          in_(2, std::vector<double>(block_, 0.0)), out_(2, std::vector<double>(block_, 0.0))
    {
        stats_.inputChannels = source_->Channels();
    }
    int Channels() const override { return 2; }
    int SampleRate() const override { return rate_; }
    std::int64_t Frames() const override { return source_->Frames(); }
    std::size_t Read(std::vector<std::vector<double>>& channels, std::size_t maxFrames) override
    {
        // Reads at most one block, however many frames the caller asks for.
        const std::size_t frames = source_->Read(read_, std::min(maxFrames, block_));
        if (frames == 0) return 0;
        const bool stereo = source_->Channels() == 2;
        const double g = setup_.inputGain;
        // Energies are gathered for every stereo input, after the input gain, whatever the input
        // mode.
        if (stereo) {
            for (std::size_t i = 0; i < frames; ++i) {
                const double l = read_[0][i] * g, r = read_[1][i] * g;
                stats_.inputEnergy[0] += l * l;
                stats_.inputEnergy[1] += r * r;
                stats_.summedEnergy += (l + r) * (l + r);
            }
        }
        // Mono input, or one channel taken, feeds the first input and leaves
        // the second silent; the plug-in sums its inputs.
        const std::size_t first = stereo && setup_.input == InputMode::Right ? 1 : 0;
        for (std::size_t i = 0; i < frames; ++i) in_[0][i] = read_[first][i] * g;
        // Only Sum passes the second channel through. Otherwise the second input is cleared on
        // every block, because in_ is reused from block to block.
        if (stereo && setup_.input == InputMode::Sum)
            for (std::size_t i = 0; i < frames; ++i) in_[1][i] = read_[1][i] * g;
        else std::fill_n(in_[1].begin(), frames, 0.0);

        plugin_.Process(in_, out_, static_cast<int>(frames));
        for (std::size_t c = 0; c < 2; ++c) {
            for (std::size_t i = 0; i < frames; ++i) {
                double v = out_[c][i];
                // A NaN or infinite sample is written as 0 and counted, so the output gain and the
                // statistics after it only see finite values.
                if (!std::isfinite(v)) {
                    v = 0.0;
                    ++stats_.nonFinite;
                }
                channels[c][i] = v;
            }
        }
        return frames;
    }

private:
    PluginInstance& plugin_;
    std::unique_ptr<AudioSource> source_;
    const RenderSetup& setup_;
    int rate_;
    RenderStats& stats_;
    std::size_t block_;
    std::vector<std::vector<double>> read_, in_, out_;
};

// The converted-back render cut or padded to the input's length, which the
// conversions only approximate.
class InputLength final : public AudioSource {
public:
    // `input` is the CountedSource at the head of the chain; its Count grows as the up-converter
    // pulls from it.
    InputLength(std::unique_ptr<AudioSource> source, const CountedSource& input)
        : source_(std::move(source)), input_(input) {}
    int Channels() const override { return source_->Channels(); }
    int SampleRate() const override { return source_->SampleRate(); }
    std::int64_t Frames() const override { return input_.Frames(); }
    std::size_t Read(std::vector<std::vector<double>>& channels, std::size_t maxFrames) override
    {
        std::size_t n = source_->Read(channels, maxFrames);
        // The converters look ahead, so nothing beyond the input's length comes
        // before the input has ended.
        const auto left = static_cast<std::size_t>(std::max<std::int64_t>(0, input_.Count() - written_));
        // When the converters run dry before the count is reached, silence pads the rest. For
        // example, with 1000 input frames and 990 converted, the next read yields 10 zeros and the
        // one after yields 0.
        if (n == 0) {
            n = std::min(maxFrames, left);
            for (auto& channel : channels) std::fill_n(channel.begin(), n, 0.0);
        } else if (input_.Ended()) {
            n = std::min(n, left);
        }
        written_ += static_cast<std::int64_t>(n);
        return n;
    }

private:
    std::unique_ptr<AudioSource> source_;
    const CountedSource& input_;
    std::int64_t written_ = 0;
};

} // namespace

RenderStats Render(PluginInstance& plugin, AudioSource& source, OutputFile& output, const RenderSetup& setup,
                   const std::function<void(std::int64_t)>& progress)
{
    RenderStats stats;
    auto counted = std::make_unique<CountedSource>(source);
    // Taken before `counted` is moved, so InputLength can still query the head of the chain.
    const CountedSource& input = *counted;
    std::unique_ptr<AudioSource> rendered;
    if (setup.oversample > 1) {
        // For example, 44100 at 4 times oversampling runs the plug-in at 176400.
        const int fast = setup.rate * setup.oversample;
        auto up = Resample(std::move(counted), setup.rate, fast, ResampleQuality::Best);
        auto stage = std::make_unique<PluginStage>(plugin, std::move(up), setup, fast, stats);
        rendered = std::make_unique<InputLength>(Resample(std::move(stage), fast, setup.rate, ResampleQuality::Best),
                                                 input);
    } else {
        rendered = std::make_unique<PluginStage>(plugin, std::move(counted), setup, setup.rate, stats);
    }

    const auto block = static_cast<std::size_t>(setup.blockSize);
    std::vector<std::vector<double>> out(2, std::vector<double>(block, 0.0));
    // Loops until the chain returns zero frames. The output gain is applied here, after the
    // plug-in, so peak and RMS measure what is written.
    for (;;) {
        const std::size_t frames = rendered->Read(out, block);
        if (frames == 0) break;
        for (auto& channel : out) {
            for (std::size_t i = 0; i < frames; ++i) {
                double& v = channel[i];
                v *= setup.outputGain;
                stats.peak = std::max(stats.peak, std::abs(v));
                stats.sumOfSquares += v * v;
            }
        }
        output.Write(out, frames);
        stats.frames += static_cast<std::int64_t>(frames);
        // progress receives the running total of frames written, not the size of this block.
        if (progress) progress(stats.frames);
    }
    return stats;
}

} // namespace render
