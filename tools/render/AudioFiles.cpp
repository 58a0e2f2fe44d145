/*
 * Reads audio into, and writes it from, one vector of doubles per channel, behind the AudioSource
 * and AudioSink interfaces and the factory functions at the end. Each sink writes to its
 * StagedFile's Temp() path and calls the StagedFile's Commit only after all data is written and
 * the file closed, so the sink's Commit is the step that ends a write. Raw stereo float64 and a
 * built-in 32-bit float WAV writer exist in every build; WAV, FLAC and AIFF go through libsndfile
 * when TARNWELL_HAVE_SNDFILE is set. MemorySource serves a mono buffer already in memory.
 */
#include "AudioFiles.h"

#include "Failure.h"
#include "FileNames.h"
#include "StagedFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>

#ifndef TARNWELL_HAVE_SNDFILE
// Builds that do not define it get no libsndfile code: the #if blocks below pick the float WAV
// writer and the no-sound-file errors instead.
#define TARNWELL_HAVE_SNDFILE 0
#endif
#if TARNWELL_HAVE_SNDFILE
#include <sndfile.h>
#endif

namespace render {
namespace {

template <typename T> void PutLE(unsigned char* out, T value)
{
    using U = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                                                                     std::uint16_t>>;
    const U bits = std::bit_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// Reads 8 bytes least significant first and reinterprets them as a double, the inverse of PutLE
// for doubles.
double GetLEDouble(const unsigned char* in)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return std::bit_cast<double>(bits);
}

// ---------------------------------------------------------------- raw float64

constexpr std::size_t kRawFrameBytes = 16;

class RawSource final : public AudioSource {
public:
    explicit RawSource(const std::filesystem::path& path) : file_(path, std::ios::binary)
    {
        std::error_code ec;
        // Existence is checked first so a missing file gets its own message rather than a size or
        // open error.
        if (!std::filesystem::is_regular_file(path, ec)) throw Failure("input file " + Quoted(path) + " not found");
        const auto bytes = std::filesystem::file_size(path, ec);
        if (ec || !file_) throw Failure("cannot read " + Quoted(path) + ": " + (ec ? ec.message() : "open failed"));
        // Example: 32000 bytes is 2000 frames; 32008 bytes is refused, as 8 bytes is half a frame.
        if (bytes % kRawFrameBytes != 0)
            throw Failure(Quoted(path) + " is not raw float64 stereo: " + std::to_string(bytes) +
                          " bytes is not a whole number of 16-byte frames");
        frames_ = static_cast<std::int64_t>(bytes / kRawFrameBytes);
        path_ = path;
    }
    int Channels() const override { return 2; }
    // Raw data carries no sample rate, so 0 is returned.
    int SampleRate() const override { return 0; }
    std::int64_t Frames() const override { return frames_; }
    std::size_t Read(std::vector<std::vector<double>>& channels, std::size_t maxFrames) override
    {
        // channels must hold two vectors of at least maxFrames entries each; since the size is a
        // whole number of frames, reads give whole frames, and 0 once the end is reached.
        bytes_.resize(maxFrames * kRawFrameBytes);
        file_.read(reinterpret_cast<char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
        const auto got = static_cast<std::size_t>(file_.gcount());
        // A short read at end of file sets eof and fail but not bad, so only bad counts as an
        // error.
        if (file_.bad()) throw Failure("cannot read " + Quoted(path_));
        const std::size_t frames = got / kRawFrameBytes;
        for (std::size_t i = 0; i < frames; ++i) {
            channels[0][i] = GetLEDouble(&bytes_[i * kRawFrameBytes]);
            channels[1][i] = GetLEDouble(&bytes_[i * kRawFrameBytes + 8]);
        }
        return frames;
    }

private:
    std::ifstream file_;
    std::filesystem::path path_;
    std::int64_t frames_ = 0;
    std::vector<unsigned char> bytes_;
};

class RawSink final : public AudioSink {
public:
    explicit RawSink(const std::filesystem::path& path) : staged_(path)
    {
        file_.open(staged_.Temp(), std::ios::binary | std::ios::trunc);
        // The message names the real target, not the temporary path that was opened.
        if (!file_) throw Failure("cannot write " + Quoted(path));
    }
    void Write(const std::vector<std::vector<double>>& channels, std::size_t frames) override
    {
        bytes_.resize(frames * kRawFrameBytes);
        for (std::size_t i = 0; i < frames; ++i) {
            PutLE(&bytes_[i * kRawFrameBytes], channels[0][i]);
            PutLE(&bytes_[i * kRawFrameBytes + 8], channels[1][i]);
        }
        file_.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
        if (!file_) throw Failure("cannot write " + Quoted(staged_.Target()) + " (disk full?)");
    }
    void Commit() override
    {
        // Closed and checked before staged_.Commit, so a failed write or close never reaches the
        // commit.
        file_.close();
        if (!file_) throw Failure("cannot write " + Quoted(staged_.Target()));
        staged_.Commit();
    }
    std::string Format() const override { return "raw float64 stereo"; }
    bool Clips() const override { return false; }

private:
    StagedFile staged_;
    std::ofstream file_;
    std::vector<unsigned char> bytes_;
};

// ---------------------------------------------------------------- WAV float, own writer

class FloatWavSink final : public AudioSink {
public:
    FloatWavSink(const std::filesystem::path& path, int sampleRate, int channels)
        : staged_(path), channels_(channels)
    {
        file_.open(staged_.Temp(), std::ios::binary | std::ios::trunc);
        if (!file_) throw Failure("cannot write " + Quoted(path));
        WriteHeader(sampleRate); // sizes are filled in by Commit
    }
    void Write(const std::vector<std::vector<double>>& channels, std::size_t frames) override
    {
        const std::size_t count = frames * static_cast<std::size_t>(channels_);
        // Checked before any byte of this block is packed or written, so a refused block leaves
        // dataBytes_ and the file as they were.
        if (dataBytes_ + count * 4 > kMaxData) throw Failure(Quoted(staged_.Target()) + " would exceed 4 GiB");
        bytes_.resize(count * 4);
        for (std::size_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels_; ++c)
                PutLE(&bytes_[(i * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(c)) * 4],
                      static_cast<float>(channels[static_cast<std::size_t>(c)][i]));
        file_.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
        if (!file_) throw Failure("cannot write " + Quoted(staged_.Target()) + " (disk full?)");
        dataBytes_ += count * 4;
        frames_ += frames;
    }
    void Commit() override
    {
        std::array<unsigned char, 4> word{};
        const auto patch = [&](std::streamoff at, std::uint64_t value) {
            PutLE(word.data(), static_cast<std::uint32_t>(value));
            file_.seekp(at);
            file_.write(reinterpret_cast<const char*>(word.data()), 4);
        };
        // Patched in place: the RIFF size (file length minus 8), the fact frame count and the data
        // size; 1000 stereo frames give 8050, 1000 and 8000.
        patch(4, kHeaderBytes - 8 + dataBytes_);
        patch(kFactOffset, frames_);
        patch(kHeaderBytes - 4, dataBytes_);
        file_.close();
        if (!file_) throw Failure("cannot write " + Quoted(staged_.Target()));
        // The temporary file is complete and closed, with its sizes set, before Commit.
        staged_.Commit();
    }
    std::string Format() const override { return "WAV float 32-bit"; }
    bool Clips() const override { return false; }

private:
    // RIFF header, 18-byte fmt chunk (IEEE float), fact chunk, data chunk header.
    static constexpr std::size_t kHeaderBytes = 12 + 26 + 12 + 8;
    static constexpr std::streamoff kFactOffset = 12 + 26 + 8;
    // Largest data size for which the RIFF size, kHeaderBytes - 8 + data, still fits the 32-bit
    // field.
    static constexpr std::uint64_t kMaxData = 0xFFFFFFFFull - kHeaderBytes;

    void WriteHeader(int sampleRate)
    {
        std::array<unsigned char, kHeaderBytes> h{};
        const auto tag = [&](std::size_t at, const char* text) { std::memcpy(&h[at], text, 4); };
        const auto ch = static_cast<std::uint16_t>(channels_);
        const auto rate = static_cast<std::uint32_t>(sampleRate);
        tag(0, "RIFF");
        tag(8, "WAVE");
        tag(12, "fmt ");
        PutLE(&h[16], std::uint32_t{18});
        PutLE(&h[20], std::uint16_t{3}); // IEEE float
        PutLE(&h[22], ch);
        PutLE(&h[24], rate);
        PutLE(&h[28], static_cast<std::uint32_t>(rate * ch * 4u));
        PutLE(&h[32], static_cast<std::uint16_t>(ch * 4u));
        PutLE(&h[34], std::uint16_t{32});
        PutLE(&h[36], std::uint16_t{0});
        tag(38, "fact");
        PutLE(&h[42], std::uint32_t{4});
        tag(50, "data");
        file_.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
        if (!file_) throw Failure("cannot write " + Quoted(staged_.Target()));
    }

    StagedFile staged_;
    std::ofstream file_;
    int channels_;
    std::uint64_t dataBytes_ = 0;
    std::uint64_t frames_ = 0;
    std::vector<unsigned char> bytes_;
};

// ---------------------------------------------------------------- libsndfile

#if TARNWELL_HAVE_SNDFILE
struct SndfileCloser {
    void operator()(SNDFILE* f) const noexcept { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

class SoundFileSource final : public AudioSource {
public:
    explicit SoundFileSource(const std::filesystem::path& path)
    {
        std::error_code ec;
        // Checked before sf_open so a missing file is reported as such; any other open failure
        // carries libsndfile's message.
        if (!std::filesystem::exists(path, ec)) throw Failure("input file " + Quoted(path) + " not found");
        file_.reset(sf_open(path.string().c_str(), SFM_READ, &info_));
        if (!file_) throw Failure("cannot read " + Quoted(path) + ": " + sf_strerror(nullptr));
        // Example: a 6-channel file is refused here; mono and stereo pass.
        if (info_.channels < 1 || info_.channels > 2)
            throw Failure(Quoted(path) + " has " + std::to_string(info_.channels) +
                          " channels; only mono and stereo files can be rendered");
        if (info_.samplerate <= 0) throw Failure(Quoted(path) + " has no valid sample rate");
        path_ = path;
    }
    int Channels() const override { return info_.channels; }
    int SampleRate() const override { return info_.samplerate; }
    // SF_COUNT_MAX is passed on as -1, a length not known in advance; any other count is returned
    // as it is.
    std::int64_t Frames() const override { return info_.frames == SF_COUNT_MAX ? -1 : info_.frames; }
    std::size_t Read(std::vector<std::vector<double>>& channels, std::size_t maxFrames) override
    {
        const auto ch = static_cast<std::size_t>(info_.channels);
        interleaved_.resize(maxFrames * ch);
        const sf_count_t got = sf_readf_double(file_.get(), interleaved_.data(), static_cast<sf_count_t>(maxFrames));
        // A short count is normal at the end of the file; only a negative count or a set error
        // flag throws.
        if (got < 0 || sf_error(file_.get()) != SF_ERR_NO_ERROR)
            throw Failure("cannot read " + Quoted(path_) + ": " + sf_strerror(file_.get()));
        const auto frames = static_cast<std::size_t>(got);
        for (std::size_t i = 0; i < frames; ++i)
            for (std::size_t c = 0; c < ch; ++c) channels[c][i] = interleaved_[i * ch + c];
        return frames;
    }

private:
    SF_INFO info_{};
    SndfilePtr file_;
    std::filesystem::path path_;
    std::vector<double> interleaved_;
};

struct SoundFileKind {
    int format;
    const char* name;
};

// The extension alone sets the format: WAV is always float, FLAC and AIFF are 24-bit; anything
// else gives nullopt, which CheckSoundFileName turns into a usage error.
std::optional<SoundFileKind> KindFor(const std::filesystem::path& path)
{
    const std::string ext = LowerExtension(path);
    if (ext == ".wav") return SoundFileKind{SF_FORMAT_WAV | SF_FORMAT_FLOAT, "WAV float 32-bit"};
    if (ext == ".flac") return SoundFileKind{SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "FLAC 24-bit"};
    if (ext == ".aif" || ext == ".aiff") return SoundFileKind{SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "AIFF 24-bit"};
    return std::nullopt;
}

class SoundFileSink final : public AudioSink {
public:
    SoundFileSink(const std::filesystem::path& path, SoundFileKind kind, int sampleRate, int channels)
        : staged_(path), kind_(kind), channels_(channels)
    {
        SF_INFO info{};
        info.samplerate = sampleRate;
        info.channels = channels;
        info.format = kind.format;
        if (!sf_format_check(&info))
            throw Failure("cannot write " + Quoted(path) + ": " + kind.name + " does not support " +
                          std::to_string(sampleRate) + " Hz with " + std::to_string(channels) + " channels");
        // libsndfile writes to the temporary path; the target appears only in messages until
        // Commit.
        file_.reset(sf_open(staged_.Temp().string().c_str(), SFM_WRITE, &info));
        if (!file_) throw Failure("cannot write " + Quoted(path) + ": " + sf_strerror(nullptr));
        // The PEAK chunk carries a time stamp, which would make equal renders differ.
        sf_command(file_.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
        // Integer formats clip beyond full scale instead of wrapping around.
        sf_command(file_.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
    void Write(const std::vector<std::vector<double>>& channels, std::size_t frames) override
    {
        const auto ch = static_cast<std::size_t>(channels_);
        interleaved_.resize(frames * ch);
        for (std::size_t i = 0; i < frames; ++i)
            for (std::size_t c = 0; c < ch; ++c) interleaved_[i * ch + c] = channels[c][i];
        // libsndfile converts the doubles to the file's sample type; with clipping on, a 1.5
        // sample in a 24-bit file is stored at full scale instead of wrapping.
        const sf_count_t put = sf_writef_double(file_.get(), interleaved_.data(), static_cast<sf_count_t>(frames));
        if (put != static_cast<sf_count_t>(frames))
            throw Failure("cannot write " + Quoted(staged_.Target()) + ": " + sf_strerror(file_.get()));
    }
    void Commit() override
    {
        // release() passes ownership to sf_close, so the handle is closed once and its result
        // checked before the commit.
        if (sf_close(file_.release()) != 0) throw Failure("cannot finish " + Quoted(staged_.Target()));
        staged_.Commit();
    }
    std::string Format() const override { return kind_.name; }
    // True for the 24-bit FLAC and AIFF kinds, false for float WAV.
    bool Clips() const override { return (kind_.format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT; }

private:
    StagedFile staged_; // declared first: destroyed after the file is closed
    SoundFileKind kind_;
    int channels_;
    SndfilePtr file_;
    std::vector<double> interleaved_;
};
#endif

// ---------------------------------------------------------------- memory

class MemorySource final : public AudioSource {
public:
    MemorySource(std::vector<double> mono, int sampleRate) : samples_(std::move(mono)), rate_(sampleRate) {}
    int Channels() const override { return 1; }
    int SampleRate() const override { return rate_; }
    std::int64_t Frames() const override { return static_cast<std::int64_t>(samples_.size()); }
    std::size_t Read(std::vector<std::vector<double>>& channels, std::size_t maxFrames) override
    {
        // pos_ never passes the buffer's size, so the subtraction cannot wrap; at the end n is 0.
        const std::size_t n = std::min(maxFrames, samples_.size() - pos_);
        // Only channels[0] is filled, matching Channels() returning 1.
        std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(pos_), n, channels[0].begin());
        pos_ += n;
        return n;
    }

private:
    std::vector<double> samples_;
    int rate_;
    std::size_t pos_ = 0;
};

} // namespace

std::unique_ptr<AudioSource> OpenRawSource(const std::filesystem::path& path)
{
    return std::make_unique<RawSource>(path);
}

std::unique_ptr<AudioSink> CreateRawSink(const std::filesystem::path& path) { return std::make_unique<RawSink>(path); }

std::unique_ptr<AudioSink> CreateFloatWav(const std::filesystem::path& path, int sampleRate, int channels)
{
    return std::make_unique<FloatWavSink>(path, sampleRate, channels);
}

std::unique_ptr<AudioSource> MakeMemorySource(std::vector<double> mono, int sampleRate)
{
    return std::make_unique<MemorySource>(std::move(mono), sampleRate);
}

#if TARNWELL_HAVE_SNDFILE

std::unique_ptr<AudioSource> OpenSoundFile(const std::filesystem::path& path)
{
    return std::make_unique<SoundFileSource>(path);
}

void CheckSoundFileName(const std::filesystem::path& path)
{
    // Throws the same usage error CreateSoundFile would, without creating anything.
    if (!KindFor(path))
        throw UsageError("cannot tell the output format of " + Quoted(path) +
                         ": use a name ending in .wav, .flac, .aif or .aiff");
}

std::unique_ptr<AudioSink> CreateSoundFile(const std::filesystem::path& path, int sampleRate, int channels)
{
    CheckSoundFileName(path);
    // KindFor cannot give nullopt here, as CheckSoundFileName has just accepted the name.
    return std::make_unique<SoundFileSink>(path, *KindFor(path), sampleRate, channels);
}

#else

std::unique_ptr<AudioSource> OpenSoundFile(const std::filesystem::path& path)
{
    throw UsageError("this build reads no sound files (" + Quoted(path) + "): use --raw-in FILE");
}

void CheckSoundFileName(const std::filesystem::path& path)
{
    // Only a .wav name passes; anything else points the user to raw output.
    if (LowerExtension(path) != ".wav")
        throw UsageError("this build writes only .wav sound files (" + Quoted(path) + "): use --raw-out FILE");
}

std::unique_ptr<AudioSink> CreateSoundFile(const std::filesystem::path& path, int sampleRate, int channels)
{
    CheckSoundFileName(path);
    // Every sound file from this build is 32-bit float WAV.
    return CreateFloatWav(path, sampleRate, channels);
}

#endif

} // namespace render
